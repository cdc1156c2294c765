/*
 * Turns decimal text into integers without overflow. ReadDecimal follows strtoll, skipping leading
 * white space and stopping at the first foreign character, and clamps to 32 bits; ReadDecimalLow16
 * keeps its low 16 bits, so -1 gives 65535. ReadTaskNumber is strict: a sign or blank makes it
 * return false with task 0, while null or empty text counts as task 0.
 */
#include "nodelist/decimal.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace fdn {

std::int32_t ReadDecimal(const char* text) {
  if (text == nullptr) return 0;
  // Up to nine plain digits (a speed, an address number) cannot leave the range: read at once.
  std::int32_t quick = 0;
  int digits = 0;
  while (digits < 9 && text[digits] >= '0' && text[digits] <= '9') {
    quick = quick * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits > 0 && !(text[digits] >= '0' && text[digits] <= '9')) return quick;
  // strtoll sets errno on overflow; callers should not see that, as the value is simply clamped.
  const int savedErrno = errno;
  const long long value = std::strtoll(text, nullptr, 10);
  errno = savedErrno;
  constexpr long long kLow = std::numeric_limits<std::int32_t>::min();
  constexpr long long kHigh = std::numeric_limits<std::int32_t>::max();
  if (value < kLow) return std::numeric_limits<std::int32_t>::min();
  if (value > kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

std::uint16_t ReadDecimalLow16(const char* text) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(ReadDecimal(text)) & 0xFFFFu);
}

bool ReadTaskNumber(const char* text, std::int16_t& task) {
  task = 0;
  if (text == nullptr || *text == '\0') return true;
  std::int32_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    if (value > kLargestTask) return false;
  }
  task = static_cast<std::int16_t>(value);
  return true;
}

}  // namespace fdn
