/*
 * Checks the upper-case tables by reading them back, both for a given code page number and for the
 * one KESTREL_CODEPAGE configures. Sample pairs and sample unchanged characters are compared one
 * by one, while ExpectCapitalsStay walks the whole upper half and so finds a bad capital that no
 * sample names. A value given to SetCodePage would take precedence over the variable, so the
 * configuration tests rely on none being set.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/host_system.h"
#include "platform/platform.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

using kestrel_test::ScopedEnv;

struct Table {
  std::uint8_t upper[128];
  // Takes the character itself, 128 to 255, as the table starts at 128: 0x81 reads upper[1]. A
  // lower value would index before the array.
  std::uint8_t operator[](int c) const { return upper[c - 128]; }
};

// The table may be read whatever the result, because UpperCaseTableFor fills in all 128 entries
// before it looks at the code page.
Table For(int codePage, bool known = true) {
  Table table{};
  EXPECT_EQ(UpperCaseTableFor(codePage, table.upper), known) << codePage;
  return table;
}

struct Mapping {
  int small;
  int capital;
};

void ExpectMappings(int codePage, const std::vector<Mapping>& mappings,
                    const std::vector<int>& unchanged) {
  const Table table = For(codePage);
  for (const Mapping& m : mappings) {
    EXPECT_EQ(table[m.small], m.capital) << codePage << ": " << std::hex << m.small;
  }
  // The hex setting lasts for the rest of the message, so the code page is printed before it, in
  // decimal.
  for (int c : unchanged) EXPECT_EQ(table[c], c) << codePage << ": " << std::hex << c;
}

// Every capital is its own upper case, so upper-casing twice changes nothing.
void ExpectCapitalsStay(int codePage) {
  const Table table = For(codePage);
  for (int c = 128; c < 256; ++c) {
    const int capital = table[c];
    // A capital can lie in the ASCII half, which has no entry here: in code page 850, 0xD5 becomes
    // 'I' (0x49), and looking that up would read outside the table.
    if (capital < 128) continue;
    EXPECT_EQ(table[capital], capital) << codePage << ": " << std::hex << c;
  }
}

TEST(CodePageTest, CodePage437) {
  ExpectMappings(437,
                 {{0x81, 0x9A},
                  {0x82, 0x90},
                  {0x84, 0x8E},
                  {0x86, 0x8F},
                  {0x87, 0x80},
                  {0x91, 0x92},
                  {0x94, 0x99},
                  {0xA4, 0xA5}},
                 {0x80, 0x83, 0x85, 0x88, 0x8E, 0x98, 0x9A, 0xA0, 0xA5, 0xB3, 0xC4, 0xDB, 0xE1,
                  0xE4, 0xE5, 0xFF});
  ExpectCapitalsStay(437);
}

TEST(CodePageTest, CodePage850) {
  ExpectMappings(
      850, {{0x81, 0x9A}, {0x83, 0xB6}, {0x85, 0xB7}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4},
            {0x8B, 0xD8}, {0x8C, 0xD7}, {0x8D, 0xDE}, {0x93, 0xE2}, {0x95, 0xE3}, {0x96, 0xEA},
            {0x97, 0xEB}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
            {0xC6, 0xC7}, {0xD0, 0xD1}, {0xD5, 'I'},  {0xE4, 0xE5}, {0xE7, 0xE8}, {0xEC, 0xED}},
      {0x98, 0x9C, 0xB0, 0xB5, 0xC7, 0xE1, 0xE6, 0xF1, 0xFF});
  ExpectCapitalsStay(850);
}

TEST(CodePageTest, CodePage866) {
  ExpectMappings(866,
                 {{0xA0, 0x80},
                  {0xA5, 0x85},
                  {0xAF, 0x8F},
                  {0xE0, 0x90},
                  {0xE8, 0x98},
                  {0xEF, 0x9F},
                  {0xF1, 0xF0},
                  {0xF3, 0xF2},
                  {0xF5, 0xF4},
                  {0xF7, 0xF6}},
                 {0x80, 0x8F, 0x9F, 0xB0, 0xDF, 0xF0, 0xF8, 0xFC, 0xFF});
  ExpectCapitalsStay(866);
}

TEST(CodePageTest, UnknownCodePageLeavesEverythingUnchanged) {
  // These numbers have no table, and the result must then be the identity, so a caller that
  // ignores the false return changes no character. 852 and 1252 are real code pages, which shows
  // that nothing near is substituted.
  for (int codePage : {0, 852, 1252, -437}) {
    const Table table = For(codePage, false);
    for (int c = 128; c < 256; ++c) EXPECT_EQ(table[c], c) << codePage;
  }
}

TEST(CodePageTest, ConfiguredCodePage) {
  struct Case {
    std::optional<std::string> setting;
    bool known;
    int small;
    int expected;
  } cases[] = {
      {std::nullopt, true, 0x81, 0x9A},  // 437 by default
      {"", true, 0x81, 0x9A},
      {"437", true, 0x81, 0x9A},
      {"850", true, 0x85, 0xB7},
      {"866", true, 0xA0, 0x80},
      {"999", false, 0x81, 0x81},
      {"cp850", false, 0x85, 0x85},
      {"850x", false, 0x85, 0x85},
      {"-850", false, 0x85, 0x85},
      {"99999999999999999999", false, 0x81, 0x81},
  };
  // Null and empty text take the default code page. "999" is a number without a table; "cp850" and
  // "850x" leave characters that strtol does not take; "-850" is not positive. The twenty nines
  // are refused for being longer than five characters, before a conversion that could overflow.
  for (const Case& c : cases) {
    ScopedEnv setting{"KESTREL_CODEPAGE", c.setting};
    Table table{};
    EXPECT_EQ(UpperCaseTable(table.upper), c.known) << c.setting.value_or("(unset)");
    EXPECT_EQ(table[c.small], c.expected) << c.setting.value_or("(unset)");
  }
}

// Unset, the code page is the system's: 437 on POSIX systems, the console's on Windows.
TEST(CodePageTest, UnsetMeansTheSystemsCodePage) {
  if (!kestrel_test::OnWindows()) {
    EXPECT_EQ(detail::DefaultCodePage(), 437);
  }
  // Set by the build for a run of this test in a locale of a known OEM code page.
  if (const char* expected = std::getenv("KESTREL_TEST_OEM_CODE_PAGE")) {
    EXPECT_EQ(detail::DefaultCodePage(), std::atoi(expected));
  }
  EXPECT_GT(detail::DefaultCodePage(), 0);
  Table system{};
  // The system's code page may be one without a table, so the expected result is taken from the
  // direct call instead of being assumed true.
  const bool known = UpperCaseTableFor(detail::DefaultCodePage(), system.upper);
  // Without the variable, UpperCaseTable has to reach the same default code page by itself.
  ScopedEnv unset{"KESTREL_CODEPAGE", std::nullopt};
  Table table{};
  EXPECT_EQ(UpperCaseTable(table.upper), known);
  for (int c = 128; c < 256; ++c) EXPECT_EQ(table[c], system[c]) << c;
}

}  // namespace
}  // namespace platform
