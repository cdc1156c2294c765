#include <gtest/gtest.h>
#include <kestrel/platform/text_conversion.h>

#include <string>

#if !defined(_WIN32)
#include <iconv.h>
#endif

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

// Known characters of each code page, where the pages agree and where they part.
TEST(TextConversion, KnownCharacters) {
  struct Case {
    int codePage;
    char byte;
    std::string utf8;
  } cases[] = {
      {437, '\x81', "\xC3\xBC"},      // ü
      {850, '\x81', "\xC3\xBC"},      // ü
      {437, '\x9B', "\xC2\xA2"},      // ¢
      {850, '\x9B', "\xC3\xB8"},      // ø
      {437, '\xE1', "\xC3\x9F"},      // ß
      {850, '\xD5', "\xC4\xB1"},      // ı, dotless i
      {437, '\xC9', "\xE2\x95\x94"},  // ╔
      {850, '\xC9', "\xE2\x95\x94"},  // ╔
      {866, '\xC9', "\xE2\x95\x94"},  // ╔
      {437, '\xB3', "\xE2\x94\x82"},  // │
      {437, '\xFF', "\xC2\xA0"},      // no-break space
      {850, '\xFF', "\xC2\xA0"},     {866, '\xFF', "\xC2\xA0"}, {866, '\x80', "\xD0\x90"},  // А
      {866, '\xAF', "\xD0\xBF"},                                                            // п
      {866, '\xEF', "\xD1\x8F"},                                                            // я
      {866, '\xE0', "\xD1\x80"},                                                            // р
      {866, '\xF0', "\xD0\x81"},                                                            // Ё
      {866, '\xFC', "\xE2\x84\x96"},                                                        // №
      {437, '\x01', "\x01"},  // control bytes are the control characters
      {866, '\x7F', "\x7F"},
  };
  for (const Case& c : cases) {
    const std::string bytes(1, c.byte);
    std::string out;
    ASSERT_TRUE(platform::CodePageToUtf8(c.codePage, bytes, out)) << c.codePage << " " << c.utf8;
    EXPECT_EQ(out, c.utf8) << c.codePage;
    ASSERT_TRUE(platform::Utf8ToCodePage(c.codePage, c.utf8, out)) << c.codePage << " " << c.utf8;
    EXPECT_EQ(out, bytes) << c.codePage << " " << c.utf8;
  }
}

TEST(TextConversion, Refusals) {
  std::string out = "left over";
  EXPECT_FALSE(platform::CodePageToUtf8(1252, "\x80", out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(platform::Utf8ToCodePage(1252, "abc", out)) << "unknown code page";
  EXPECT_FALSE(platform::ConvertsCodePage(1252));
  EXPECT_FALSE(platform::ConvertsCodePage(0));
  EXPECT_TRUE(platform::CodePageToUtf8(866, "plain ASCII", out));
  EXPECT_EQ(out, "plain ASCII");
  EXPECT_TRUE(platform::Utf8ToCodePage(437, "", out));
  EXPECT_EQ(out, "");

  // Characters a code page does not hold.
  struct Missing {
    int codePage;
    std::string utf8;
  } missing[] = {
      {437, "\xE2\x82\xAC"},                                                // €
      {850, "\xE2\x82\xAC"},     {866, "\xE2\x82\xAC"}, {437, "\xD0\x96"},  // Ж
      {850, "\xD0\x96"},         {866, "\xC3\xBC"},                         // ü
      {437, "\xC3\xB8"},                                                    // ø, which 850 holds
      {850, "\xE2\x82\xA7"},                                                // ₧, which 437 holds
      {437, "\xF0\x9F\x98\x80"},  // past the Basic Multilingual Plane
  };
  for (const Missing& m : missing) {
    out = "left over";
    EXPECT_FALSE(platform::Utf8ToCodePage(m.codePage, "ab" + m.utf8 + "cd", out))
        << m.codePage << " " << m.utf8;
    EXPECT_EQ(out, "");
  }
}

// Text that is not UTF-8 is refused as a strict decoder refuses it, also where the character a
// lax decoder would make of it is one the code page holds.
TEST(TextConversion, InvalidUtf8) {
  const std::string invalid[] = {
      "\xC3",              // truncated: ü without its second byte
      "\xE2\x95",          // truncated: ╔ without its third byte
      "\xF0\x90\x80",      // truncated four-byte sequence
      "\xBC",              // a continuation byte alone
      "\xC3\x41",          // a lead byte followed by ASCII
      "\xC1\xBC",          // overlong for '|'
      "\xC0\x80",          // overlong NUL
      "\xE0\x83\xBC",      // overlong for ü (U+00FC)
      "\xF0\x80\x83\xBC",  // overlong for ü in four bytes
      "\xED\xA0\x80",      // a surrogate, U+D800
      "\xED\xBF\xBF",      // a surrogate, U+DFFF
      "\xF4\x90\x80\x80",  // U+110000
      "\xF5\x80\x80\x80",  // no lead byte of UTF-8
      "\xFF",
      "\xFE",
  };
  for (const std::string& bytes : invalid) {
    for (int codePage : {437, 850, 866}) {
      std::string out = "left over";
      EXPECT_FALSE(platform::Utf8ToCodePage(codePage, "Name " + bytes + " x", out))
          << codePage << " " << testing::PrintToString(bytes);
      EXPECT_EQ(out, "");
      EXPECT_FALSE(platform::Utf8ToCodePage(codePage, "Name " + bytes, out))
          << codePage << " " << testing::PrintToString(bytes) << " at the end";
    }
  }
}

#if !defined(_WIN32)
// The tables against the C library's converters, which this conversion replaced and whose
// answers the programs' output kept: every byte of each code page both ways.
TEST(TextConversion, SameAsTheCLibrary) {
  for (int codePage : {437, 850, 866}) {
    const std::string name = "CP" + std::to_string(codePage);
    const iconv_t toUtf8 = iconv_open("UTF-8", name.c_str());
    if (toUtf8 == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no converter for " << name;
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      char buffer[8];
      char* source = &in;
      std::size_t sourceLeft = 1;
      char* target = buffer;
      std::size_t targetLeft = sizeof buffer;
      iconv(toUtf8, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(iconv(toUtf8, &source, &sourceLeft, &target, &targetLeft),
                static_cast<std::size_t>(-1))
          << codePage << " " << b;
      const std::string expected(buffer, sizeof buffer - targetLeft);
      std::string out;
      ASSERT_TRUE(platform::CodePageToUtf8(codePage, std::string(1, in), out));
      EXPECT_EQ(out, expected) << codePage << " byte " << b;
      ASSERT_TRUE(platform::Utf8ToCodePage(codePage, expected, out));
      EXPECT_EQ(out, std::string(1, in)) << codePage << " byte " << b;
    }
    iconv_close(toUtf8);
  }
}
#endif

}  // namespace
