// The text side of the phone translation: comparing a number with a prefix key, and the front
// and back parts of a dial text. A dial text "AB/CD" puts AB in front of the digits and CD
// behind them; a text that begins with "Internet" loses those eight characters in front.
#include <cstring>

#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>

namespace {

constexpr char kInternet[] = "Internet";
constexpr std::size_t kInternetLength = sizeof kInternet - 1;

}  // namespace

// Over their common length (at most limit - 1, never more than the 20 characters of a key) the
// number and the key agree (0), or the number sorts after (1) or before (-1) the key. The key's
// length byte counts as signed, so a length of 128 or more reads as an empty key.
int FrontDoorNode::ComparePrefix(const char* number, const std::uint8_t* prefixKey, int limit) {
  const int maxLimit = static_cast<int>(fdn::kPhoneKeyMax) + 1;
  if (limit > maxLimit) limit = maxLimit;
  const int keyLength = static_cast<std::int8_t>(prefixKey[0]);
  for (int i = 1; i < limit && i <= keyLength; ++i) {
    const auto digit = static_cast<unsigned char>(number[i - 1]);
    if (digit == 0) break;
    if (digit > prefixKey[i]) return 1;
    if (digit < prefixKey[i]) return -1;
  }
  return 0;
}

int FrontDoorNode::DialPrefix(const char* dialText, char* output) {
  const char* front = dialText;
  if (std::strncmp(dialText, kInternet, kInternetLength) == 0) front += kInternetLength;
  std::strcpy(output, front);
  char* slash = std::strchr(output, '/');
  if (slash == nullptr) return 0;
  *slash = 0;
  return 1;
}

void FrontDoorNode::DialSuffix(const char* dialText, char* output) {
  const char* slash = std::strchr(dialText, '/');
  if (slash != nullptr) std::strcat(output, slash + 1);
}
