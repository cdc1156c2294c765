/*
 * Joins the numbers with ':' and '/', and adds '.point' only for a nonzero point.
 */
#include "query/fido_address.h"

namespace query {

std::string FidoAddress(const kestrel::Address& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

}  // namespace query
