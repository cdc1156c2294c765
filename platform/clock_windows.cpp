// The local time on Windows: the C run time's time zone (TZ when set, else the system's).
#include <time.h>

#include "platform/host_system.h"

namespace platform::detail {

bool ToLocalTime(std::int64_t seconds, std::tm& local) {
  const __time64_t time = seconds;
  _tzset();
  return _localtime64_s(&local, &time) == 0;
}

}  // namespace platform::detail
