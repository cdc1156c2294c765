#include <kestrel/platform/text_conversion.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextConversion, EachCodePageBothWays) {
  struct Case {
    int codePage;
    std::string utf8;  // of byte 0x9D
  } cases[] = {{437, "\xC2\xA5"}, {850, "\xC3\x98"}, {866, "\xD0\xAD"}};
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(platform::CodePageToUtf8(c.codePage, "Hans \x9Dstrup", out)) << c.codePage;
    EXPECT_EQ(out, "Hans " + c.utf8 + "strup") << c.codePage;
    std::string back;
    ASSERT_TRUE(platform::Utf8ToCodePage(c.codePage, out, back)) << c.codePage;
    EXPECT_EQ(back, "Hans \x9Dstrup") << c.codePage;
    // Every byte above 127 has a character of its own and comes back as it was.
    std::string high;
    for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
    ASSERT_TRUE(platform::CodePageToUtf8(c.codePage, high, out)) << c.codePage;
    ASSERT_TRUE(platform::Utf8ToCodePage(c.codePage, out, back)) << c.codePage;
    EXPECT_EQ(back, high) << c.codePage;
  }
}

TEST(TextConversion, Refusals) {
  std::string out = "left over";
  EXPECT_FALSE(platform::CodePageToUtf8(1252, "\x80", out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(platform::Utf8ToCodePage(437, "\xE2\x82\xAC", out)) << "no euro sign in 437";
  EXPECT_FALSE(platform::Utf8ToCodePage(850, "\xC3", out)) << "not UTF-8";
  EXPECT_FALSE(platform::ConvertsCodePage(1252));
  EXPECT_TRUE(platform::CodePageToUtf8(866, "plain ASCII", out));
  EXPECT_EQ(out, "plain ASCII");
}

}  // namespace
