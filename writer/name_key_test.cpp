// Name keys and the file helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/platform.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace fdtest {
namespace {

using kestrel_test::ReadFile;
using kestrel_test::TempDir;

// Compares name keys byte by byte with keys spelled out by hand, checks that NameKeys agrees with
// MakeNameKey, and tries the helpers for files and temporary directories. Key reads fifteen
// characters without checking the length, so the texts given to it must carry their own padding.
NameKey Key(const std::string& fifteen) {
  NameKey key;
  key[0] = 24;
  for (std::size_t i = 0; i < 15; ++i) key[1 + i] = static_cast<std::uint8_t>(fifteen[i]);
  return key;
}

TEST(NameKey, UpperCasedBlankPaddedAndCut) {
  struct Case {
    std::string name;
    std::string expected;  // bytes 1 to 15
  };
  // The characters @, [, ` and { border the letter ranges, so a range one too wide would show in
  // these cases. The name of twenty letters loses its last five.
  const Case cases[] = {
      {"Ab Cd", "AB CD          "},      {"", "               "},
      {"john_doe{}", "JOHN_DOE{}     "}, {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNO"},
      {"Zz09@[`az", "ZZ09@[`AZ      "},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeNameKey(c.name), Key(c.expected)) << c.name;
}

TEST(NameKey, CharactersAbove127FollowTheCodePage) {
  std::uint8_t upper[128];
  platform::UpperCaseTable(upper);
  const std::string name = {'a', static_cast<char>(0x84), static_cast<char>(0x94),
                            static_cast<char>(0xFF)};
  const NameKey key = MakeNameKey(name);
  EXPECT_EQ(key[1], 'A');
  EXPECT_EQ(key[2], upper[0x84 - 128]);
  EXPECT_EQ(key[3], upper[0x94 - 128]);
  EXPECT_EQ(key[4], upper[0xFF - 128]);
}

// The keys made many at a time are the keys MakeNameKey makes of the field with blanks for
// underscores, in every code page, for every character.
TEST(NameKey, KeysOfFieldsAreThoseOfTheirNames) {
  std::vector<std::string> fields = {"", "Anna_Zoner", "_lead_and_trail_", "abcdefghijklmnopqrst",
                                     "x_y_z_1_2_3_4_5_6_7"};
  std::string every;
  for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
  // Pieces of fifteen characters fill a key without being cut, so the 255 characters are compared
  // in 17 fields.
  for (std::size_t at = 0; at < every.size(); at += 15) fields.push_back(every.substr(at, 15));
  for (int codePage : {437, 850, 866}) {
    const NameKeys keys(codePage);
    for (const std::string& field : fields) {
      std::string name = field;
      // OfField does this itself, while MakeNameKey would keep the underscores.
      std::replace(name.begin(), name.end(), '_', ' ');
      EXPECT_EQ(keys.OfField(field), MakeNameKey(name, codePage)) << codePage << " " << field;
    }
  }
}

TEST(Files, WriteReadAndTempDirRemoval) {
  std::string kept;
  {
    TempDir dir;
    kept = dir.path();
    ASSERT_TRUE(std::filesystem::is_directory(kept));
    // The zero byte, CR and LF would show content that was cut short or translated on the way.
    WriteFile(dir / "A.BIN", std::vector<std::uint8_t>{0, 1, 255, '\r', '\n'});
    EXPECT_EQ(ReadFile(dir / "A.BIN"), (std::vector<std::uint8_t>{0, 1, 255, '\r', '\n'}));
    // The second write is shorter: three bytes where there were five show that the old content is
    // gone.
    WriteFile(dir / "A.BIN", std::string("x\r\n"));
    EXPECT_EQ(ReadFile(dir / "A.BIN"), (std::vector<std::uint8_t>{'x', '\r', '\n'}));
    TempDir other;
    EXPECT_NE(other.path(), kept);
    EXPECT_THROW(ReadFile(dir / "MISSING"), std::runtime_error);
    EXPECT_THROW(WriteFile(dir / "NO/SUCH/DIR", std::string("x")), std::runtime_error);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace fdtest
