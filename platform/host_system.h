// Internal to the platform layer: the few answers that differ between systems inside services
// whose logic is otherwise the same everywhere. Each system's file (*_posix.cpp,
// *_windows.cpp) provides them.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform::detail {

// The local time of calendar seconds under the current time zone; false when there is none.
bool ToLocalTime(std::int64_t seconds, std::tm& local);

// The code page that characters 128 to 255 are in when KESTREL_CODEPAGE does not say.
int DefaultCodePage();

}  // namespace platform::detail
