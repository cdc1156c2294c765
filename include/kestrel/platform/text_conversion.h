// Conversion of texts between a DOS code page and UTF-8, for programs that show the nodelist's
// 8-bit texts on a modern terminal and take names typed there.
//
// The code pages known are 437, 850 and 866, each in the standard mapping of its IBM code page.
// All three hold ASCII as UTF-8 does, control bytes 0x00 to 0x1F and 0x7F included: each is the
// control character of the same number, not the pictures DOS shows for some of them. The
// conversion works from tables of its own, the same on every system, and makes no system calls.
// Failures are reported as false: an unknown code page, a text that is not UTF-8 (a truncated or
// overlong sequence, a surrogate, a code point past U+10FFFF), or a character that the target
// code page does not hold. The output is then empty.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// True for a code page this service converts (437, 850, 866).
bool ConvertsCodePage(int codePage);

// The text in code page codePage as UTF-8.
bool CodePageToUtf8(int codePage, std::string_view text, std::string& utf8);

// UTF-8 text in code page codePage.
bool Utf8ToCodePage(int codePage, std::string_view utf8, std::string& text);

}  // namespace platform
