/*
 * Checks GetEnv with variables that ScopedEnv sets or removes: a plain value, an empty one, an
 * unset one, a name in another letter case and a null name. Where systems differ, the expected
 * result is chosen at run time by helper functions.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/platform.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

using kestrel_test::ScopedEnv;

TEST(EnvironmentTest, ValuesAndUnsetVariables) {
  ScopedEnv set{"KESTREL_TEST_TASK", "3"};
  ScopedEnv empty{"KESTREL_TEST_EMPTY", ""};
  ScopedEnv unset{"KESTREL_TEST_UNSET", std::nullopt};
  ASSERT_NE(GetEnv("KESTREL_TEST_TASK"), nullptr);
  EXPECT_STREQ(GetEnv("KESTREL_TEST_TASK"), "3");
  if (kestrel_test::EnvironmentHoldsEmptyValues()) {
    ASSERT_NE(GetEnv("KESTREL_TEST_EMPTY"), nullptr);
    EXPECT_STREQ(GetEnv("KESTREL_TEST_EMPTY"), "");
  } else {
    EXPECT_EQ(GetEnv("KESTREL_TEST_EMPTY"), nullptr);  // setting it empty removed it
  }
  EXPECT_EQ(GetEnv("KESTREL_TEST_UNSET"), nullptr);
  // Names are case-sensitive on POSIX systems; Windows ignores their case.
  if (kestrel_test::OnWindows())
    EXPECT_STREQ(GetEnv("kestrel_test_task"), "3");
  else
    EXPECT_EQ(GetEnv("kestrel_test_task"), nullptr);
  // GetEnv answers a null name itself, since std::getenv must not be given one.
  EXPECT_EQ(GetEnv(nullptr), nullptr);
}

}  // namespace
}  // namespace platform
