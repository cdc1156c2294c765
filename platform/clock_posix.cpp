// The local time on POSIX systems: the TZ variable read again at every call.
#include <time.h>

#include "platform/host_system.h"

namespace platform::detail {

bool ToLocalTime(std::int64_t seconds, std::tm& local) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  tzset();
  return localtime_r(&time, &local) != nullptr;
}

}  // namespace platform::detail
