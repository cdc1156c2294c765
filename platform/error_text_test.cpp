/*
 * Holds ErrorText to exact English texts for three known errors, and to one text without the
 * number for negative and very large values.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {
namespace {

TEST(ErrorTextTest, SystemTextsAndUnknownNumbers) {
  EXPECT_STREQ(ErrorText(ENOENT), "No such file or directory");
  EXPECT_STREQ(ErrorText(EACCES), "Permission denied");
  EXPECT_STREQ(ErrorText(EEXIST), "File exists");
  for (int unknown : {-1, 100000, 1 << 30})
    EXPECT_STREQ(ErrorText(unknown), "Unknown error") << unknown;
}

}  // namespace
}  // namespace platform
