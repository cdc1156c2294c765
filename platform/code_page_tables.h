// Internal to the platform layer: the characters of the DOS code pages that the text conversion
// knows. Bytes 0x00 to 0x7F are ASCII in all of them, control bytes included (each the control
// character of the same number, as the C library's converters have them too), so only the upper
// half of each code page is tabled.
#pragma once

#include <array>

namespace platform::detail {

// One byte of an upper half and the character it holds.
struct ByteOf {
  char16_t codePoint;  // every character of these code pages lies in the Basic Multilingual Plane
  unsigned char byte;
};

struct UpperHalf {
  using Characters = std::array<char16_t, 128>;
  using ByCodePoint = std::array<ByteOf, 128>;
  Characters characters;    // the character of byte 0x80 + i at i
  ByCodePoint byCodePoint;  // the same 128 characters sorted by code point, each once
};

// The upper half of code page 437, 850 or 866; nullptr for any other code page.
const UpperHalf* UpperHalfOf(int codePage);

}  // namespace platform::detail
