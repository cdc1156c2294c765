/*
 * Checks that Now() follows the system clock until SetClock installs a function, and that Today()
 * is the date of that instant in the zone TZ names. The clock outlives a test, so both tests put
 * the default back with an empty function.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>

#include "platform/platform.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

using kestrel_test::ScopedEnv;

TEST(ClockTest, SystemClockByDefault) {
  SetClock({});
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  const std::int64_t now = Now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 5);
}

// In a TZ value the sign counts hours west of Greenwich, so JST-9 is nine hours ahead of UTC:
// 946683000, 23:30 UTC, is 08:30 on 1 January 2000 there, and day, month and year all change.
TEST(ClockTest, TodayIsTheLocalDateOfTheClockInUse) {
  struct Case {
    const char* zone;
    std::int64_t seconds;
    LocalDate date;
  } cases[] = {
      {"UTC0", 889056000, {1998, 3, 5}},   // 5 March 1998 00:00 UTC
      {"UTC0", 889142399, {1998, 3, 5}},   // its last second
      {"EST5", 889056000, {1998, 3, 4}},   // still the evening before in New York
      {"JST-9", 946683000, {2000, 1, 1}},  // 31 December 1999 23:30 UTC
      {"UTC0", 951825600, {2000, 2, 29}},
  };
  for (const Case& c : cases) {
    ScopedEnv zone{"TZ", c.zone};
    SetClock([&c] { return c.seconds; });
    EXPECT_EQ(Now(), c.seconds);
    const LocalDate today = Today();
    EXPECT_EQ(today.year, c.date.year) << c.zone << " " << c.seconds;
    EXPECT_EQ(today.month, c.date.month) << c.zone << " " << c.seconds;
    EXPECT_EQ(today.day, c.date.day) << c.zone << " " << c.seconds;
  }
  // The clock installed last reads the cases array, which ends with this test, so it must be
  // removed before the return.
  SetClock({});
  EXPECT_NE(Now(), 951825600);
}

}  // namespace
}  // namespace platform
