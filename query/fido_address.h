// Addresses as FidoNet writes them: a node as "z:n/f", a point as "z:n/f.p".
#pragma once

#include <string>

#include <kestrel/nodelist/kestrel.h>

namespace query {

std::string FidoAddress(const kestrel::Address& address);

}  // namespace query
