// Names as people type them: the key each gives the name index, and the names its answers keep.
#include "query/name_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using query::NamePattern;

TEST(NamePattern, KeyAndTheNamesKept) {
  struct Case {
    const char* typed;
    const char* key;
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      // A short name is searched as it stands; blank and underscore are one.
      {"Paul Hayton",
       "Paul Hayton",
       {"Paul Hayton", "PAUL HAYTON", "paul_hayton"},
       {"Paul Haytons", "Paul Hayto"}},
      {"Paul_Hayton", "Paul Hayton", {"Paul Hayton"}, {"Paula Hayton"}},
      // Longer than a key: searched by its first 15, compared whole.
      {"Maximiliana Oberndorfer",
       "Maximiliana Obe",
       {"Maximiliana Oberndorfer", "MAXIMILIANA_OBERNDORFER"},
       {"Maximiliana Obermaier", "Maximiliana Oberndorfers", "Maximiliana Obe"}},
      // Exactly a key long: every name that begins so, as the index has it.
      {"Maximiliana Obe",
       "Maximiliana Obe",
       {"Maximiliana Oberndorfer", "Maximiliana Obe"},
       {"Maximiliana Ob"}},
      // '*' at the end: every name that begins so.
      {"Jo*", "Jo_", {"John Doe", "Joan Smith", "Jo"}, {"J", "Ann Jones"}},
      {"Maximiliana Oberndorf*",
       "Maximiliana Obe",
       {"Maximiliana Oberndorfer"},
       {"Maximiliana Obermaier"}},
      {"*", "_", {"Anyone", ""}, {}},
      // '?': any one character; the key ends before it, so no name is missed.
      {"M?ller", "M_", {"Muller", "Moller", "mOller"}, {"Mueller", "Mller", "Mullers", "Miller "}},
      {"?va", "_", {"Eva", "Ava"}, {"Evan", "va"}},
      {"M?ll*", "M_", {"Muller", "Mollerson", "Mull"}, {"Mil"}},
      // A ',' is the index's wildcard: the key ends before it, the comparison takes it as it is.
      {"Doe, John", "Doe_", {"Doe, John", "DOE, JOHN"}, {"Doe; John", "Doe John"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string problem;
    const auto pattern = NamePattern::Parse(c.typed, problem);
    ASSERT_TRUE(pattern) << problem;
    EXPECT_EQ(pattern->key(), c.key);
    for (const std::string& name : c.kept) EXPECT_TRUE(pattern->Matches(name)) << name;
    for (const std::string& name : c.dropped) EXPECT_FALSE(pattern->Matches(name)) << name;
  }
}

TEST(NamePattern, LettersAbove127FoldAsTheNameIndexFoldsThem) {
  // Code page 437 (the default): 0x94 is o with diaeresis, 0x99 its capital.
  std::string problem;
  const auto pattern = NamePattern::Parse("Sven Kr\x94ger Junior Senior", problem);
  ASSERT_TRUE(pattern) << problem;
  EXPECT_TRUE(pattern->Matches("SVEN KR\x99GER JUNIOR SENIOR"));
  EXPECT_FALSE(pattern->Matches("SVEN KROGER JUNIOR SENIOR"));
}

TEST(NamePattern, AStarInsideTheNameIsRefused) {
  for (const char* typed : {"J*n", "**", "*Doe"}) {
    std::string problem;
    EXPECT_FALSE(NamePattern::Parse(typed, problem)) << typed;
    EXPECT_NE(problem.find("'*'"), std::string::npos) << typed;
  }
}

}  // namespace
