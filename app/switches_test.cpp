/*
 * Checks the switch functions with tables of arguments, each row giving the expected result and,
 * where something is stored, the expected contents. Output variables start with a marker value, so
 * a call that wrongly stores something, or fails to store, shows up. The rows fix the edges
 * between matching and not matching: letter case, missing separators, empty values and values that
 * just fit.
 */
#include "app/switches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ProgramDirectory, SplitsAtTheLastSeparator) {
  struct Case {
    const char* path;
    std::size_t position;
    // Empty where position is 0: the field starts zeroed and the call must not write to it.
    const char* directory;
  } cases[] = {
      {"C:\\GATE\\KESTREL.EXE", 7, "C:\\GATE\\"},
      {"/opt/gate/kestrel", 9, "/opt/gate/"},
      {"C:\\GATE/BIN\\KESTREL", 11, "C:\\GATE/BIN\\"},
      {"KESTREL.EXE", 0, ""},
      {"\\KESTREL.EXE", 0, ""},  // the only separator first: no directory
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    char field[72] = {};
    EXPECT_EQ(ProgramDirectory(c.path, field, sizeof field), c.position) << c.path;
    EXPECT_STREQ(field, c.directory) << c.path;
  }
}

TEST(ProgramDirectory, LeavesTheFieldAloneWhenTheDirectoryDoesNotFit) {
  char field[8] = "keep";
  EXPECT_EQ(ProgramDirectory("C:\\GATE\\K.EXE", field, sizeof field), 7u);  // needs 9 bytes
  EXPECT_STREQ(field, "keep");
  // Exactly position + 2 bytes, the smallest field that takes this directory; one byte less is
  // refused above.
  char exact[9] = {};
  EXPECT_EQ(ProgramDirectory("C:\\GATE\\K.EXE", exact, sizeof exact), 7u);
  EXPECT_STREQ(exact, "C:\\GATE\\");
}

TEST(UpperCaseArguments, ChangesOnlyAsciiLettersAfterArgumentZero) {
  // The arguments are std::string objects because the change is made in place and literals may not
  // be written to. The byte \xe4 lies outside a to z and must survive; the dot after it also ends
  // the hex escape, which a following hex digit would extend.
  std::string a0 = "c:\\gate\\kestrel.exe", a1 = "/config:c:\\x\xe4.cfg", a2 = "-h?z";
  char* argv[] = {a0.data(), a1.data(), a2.data()};
  UpperCaseArguments(3, argv);
  EXPECT_EQ(a0, "c:\\gate\\kestrel.exe");
  EXPECT_EQ(a1, "/CONFIG:C:\\X\xe4.CFG");
  EXPECT_EQ(a2, "-H?Z");
}

// The whole text after the switch character must equal the name, so a longer, shorter or
// separator-ended text fails, and a bare "/" matches only an empty name.
TEST(SwitchPresent, MatchesTheWholeBareSwitch) {
  struct Case {
    const char* argument;
    const char* name;
    int result;
  } cases[] = {
      {"/HELP", "HELP", 1},  {"-?", "?", 1},      {"/help", "HELP", 0}, {"HELP", "HELP", 0},
      {"/HELPX", "HELP", 0}, {"/HEL", "HELP", 0}, {"/H:", "H", 0},      {"/", "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwitchPresent(c.argument, c.name), c.result) << c.argument;
  }
}

TEST(SwitchString, MatchesEachFormAndStoresTheWholeValue) {
  struct Case {
    const char* argument;
    int form;
    int result;
    const char* stored;  // the field after the call; it starts as "old"
  } cases[] = {
      {"/CONFIG:A.CFG", 0, 1, "A.CFG"},
      {"-CONFIG=A.CFG", 0, 1, "A.CFG"},
      {"/CONFIG:A.CFG", 2, 1, "A.CFG"},
      {"/CONFIG:", 0, 1, ""},
      {"/CONFIG::=", 0, 1, ":="},
      {"/config:A", 0, 0, "old"},  // the switch form compares byte for byte
      {"/CONFIG", 0, 0, "old"},
      {"/CONFIGX:A", 0, 0, "old"},
      {"CONFIG:A", 0, 0, "old"},
      {"CONFIG=A", 1, 1, "A"},
      {"config=A", 1, 1, "A"},  // the assignment form ignores ASCII case
      {"CONFIG:A", 1, 0, "old"},
      {"/CONFIG=A", 1, 0, "old"},
      {"CONF", 1, 0, "old"},
      {"/CONFIG:A", 3, 0, "old"},
      {"/CONFIG:A", -1, 0, "old"},
  };
  for (const Case& c : cases) {
    // Set afresh for each row, so "old" afterwards shows that this call stored nothing.
    char field[72] = "old";
    EXPECT_EQ(SwitchString(c.argument, "CONFIG", field, sizeof field, c.form), c.result)
        << c.argument << " form " << c.form;
    EXPECT_STREQ(field, c.stored) << c.argument << " form " << c.form;
  }
}

TEST(SwitchString, RefusesAValueThatDoesNotFitRatherThanCuttingIt) {
  // Room for five characters and the NUL: "12345" fits exactly, "123456" needs seven bytes.
  char field[6] = "old";
  EXPECT_EQ(SwitchString("/N:12345", "N", field, sizeof field, 0), 1);
  EXPECT_STREQ(field, "12345");
  EXPECT_EQ(SwitchString("/N:123456", "N", field, sizeof field, 0), -1);
  // Still the value of the earlier call, so the refused one wrote no part of its own.
  EXPECT_STREQ(field, "12345");
}

// The short results follow from the low 16 bits of the long ones: 70000 - 65536 is 4464, 65535 has
// all 16 bits set and reads as -1, and the lower 32-bit limit has them all clear and reads as 0.
TEST(SwitchNumbers, ReadDecimalValuesAsTheStandardConversionDoes) {
  struct Case {
    const char* argument;
    std::int32_t asLong;
    std::int16_t asShort;
  } cases[] = {
      {"/N:42", 42, 42},
      {"/N=  -7x", -7, -7},
      {"/N:+12abc", 12, 12},
      {"/N:", 0, 0},
      {"/N:abc", 0, 0},
      {"/N:70000", 70000, 4464},  // the short reader keeps the low 16 bits
      {"/N:65535", 65535, -1},
      {"/N:99999999999", 2147483647, -1},  // past the 32-bit range: the nearest limit
      {"/N:-99999999999", -2147483647 - 1, 0},
  };
  for (const Case& c : cases) {
    // No row expects 99, so a reader that returned 1 without storing would be caught.
    std::int32_t asLong = 99;
    std::int16_t asShort = 99;
    EXPECT_EQ(SwitchLong(c.argument, "N", &asLong, 0), 1) << c.argument;
    // Form 2 here and form 0 above, so both codes of the switch form are covered.
    EXPECT_EQ(SwitchShort(c.argument, "N", &asShort, 2), 1) << c.argument;
    EXPECT_EQ(asLong, c.asLong) << c.argument;
    EXPECT_EQ(asShort, c.asShort) << c.argument;
  }
  std::int32_t untouched = 99;
  std::int16_t untouchedShort = 99;
  EXPECT_EQ(SwitchLong("/M:5", "N", &untouched, 0), 0);
  // The assignment form takes the lower-case name, and the stored 5 is what the failing call below
  // must leave alone.
  EXPECT_EQ(SwitchShort("n=5", "N", &untouchedShort, 1), 1);
  EXPECT_EQ(untouchedShort, 5);
  EXPECT_EQ(SwitchShort("/N5", "N", &untouchedShort, 0), 0);
  EXPECT_EQ(untouched, 99);
  EXPECT_EQ(untouchedShort, 5);
}

TEST(UnrecognisedArgument, MatchesWholeNamesOrLeadingPiecesBeforeASeparator) {
  // H is a name of its own and also begins HELP, so "/H" matches without a separator, while
  // "/CONF" does not although "/CON=" does.
  const char* const names[] = {"CONFIG", "HELP", "?", "H", nullptr};
  struct Case {
    const char* argument;
    int result;
  } cases[] = {
      {"/CONFIG", 0},
      {"/HELP", 0},
      {"-?", 0},
      {"/H", 0},
      {"/CONFIG:X", 0},
      {"/CONFIG=X", 0},
      {"/C:X", 0},
      {"/CON=", 0},
      {"/HELP:X", 0},
      {"/:X", 0},
      {"/:", 0},
      {"/=", 0},
      {"/CONFIGFILE:X", 1},
      {"/CONF", 1},
      {"/X", 1},
      {"/X:1", 1},
      {"/", 1},
      {"CONFIG=X", 1},
      {"HELP", 1},
      {"", 1},
      {"/config:X", 1},
      {"/HELPME:", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnrecognisedArgument(c.argument, names), c.result) << c.argument;
  }
  // With no names there is nothing for the empty piece in "/:X" to begin, so the argument that
  // matched above is now unrecognised.
  const char* const none[] = {nullptr};
  EXPECT_EQ(UnrecognisedArgument("/:X", none), 1);
}

}  // namespace
