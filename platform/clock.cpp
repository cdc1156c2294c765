// The calendar clock and the local date, with a replaceable clock for tests.
#include <ctime>
#include <utility>

#include "platform/host_system.h"
#include "platform/platform.h"

namespace platform {
namespace {

std::function<std::int64_t()>& ClockOverride() {
  static std::function<std::int64_t()> clock;
  return clock;
}

}  // namespace

std::int64_t Now() {
  const auto& clock = ClockOverride();
  if (clock) return clock();
  return static_cast<std::int64_t>(std::time(nullptr));
}

LocalDate Today() {
  std::tm local{};
  if (!detail::ToLocalTime(Now(), local)) return {1970, 1, 1};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetClock(std::function<std::int64_t()> clock) { ClockOverride() = std::move(clock); }

}  // namespace platform
