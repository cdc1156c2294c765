// The one decimal reading of the system: switch values, the TASK variable, the numbers of a
// System address, the speed field of a text record and the country code at the start of a phone
// number.
#pragma once

#include <cstdint>

namespace fdn {

// Reads a decimal number the way the C library's strtol does with a 32-bit long: leading white
// space skipped, an optional sign, digits up to the first other character, 0 when there are no
// digits (or no text). A value outside the 32-bit range gives the nearest limit. errno is left
// as it was.
std::int32_t ReadDecimal(const char* text);

// The low 16 bits of ReadDecimal, as a task number, a short switch value or an address number
// is kept.
std::uint16_t ReadDecimalLow16(const char* text);

// The task number of a TASK value: digits alone, from 0 to kLargestTask (the largest number a
// task lock file's name is built from as written). Null or empty: 0, no task set. Anything else
// (a sign, a blank, other characters, a larger number) gives false with task 0.
constexpr std::int16_t kLargestTask = 32767;
bool ReadTaskNumber(const char* text, std::int16_t& task);

}  // namespace fdn
