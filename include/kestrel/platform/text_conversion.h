// Conversion of texts between a DOS code page and UTF-8, for programs that show the nodelist's
// 8-bit texts on a modern terminal and take names typed there.
//
// The code pages known are 437, 850 and 866; all three hold ASCII as UTF-8 does, so ASCII text
// is taken as it is. The POSIX form uses iconv (each converter made once per code page and
// direction, when a text first needs it, and kept for the rest of the run); the Windows form the
// system's conversion functions. Failures are reported as false: an unknown code
// page, a converter the system does not provide, a text that is not UTF-8, or a character that
// the target code page does not hold. The output is then empty.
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
