/*
 * Checks how command lines turn into a configuration path and findings, and how the findings are
 * printed. Check builds a writable argument array from strings, runs CheckArguments on it and
 * returns an Outcome, which the tests compare with literal values. The printing test fills an
 * ArgumentCheck by hand and reads the output back from a temporary file.
 */
#include "app/arguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/test_environment.h"

namespace {

// Owns its strings, because the pointers in ArgumentCheck lead into the arguments of Check, which
// are gone once it returns.
struct Outcome {
  std::string configPath;
  bool help;
  std::string unrecognised;
  bool overlong;
  bool defaultTooLong;
};

Outcome Check(std::vector<std::string> args) {
  app::RunPaths paths;
  std::vector<char*> argv;
  // Taken by reference, so that the pointers lead into args itself and the upper-casing in place
  // has writable, NUL-terminated text. args must not grow after this.
  for (std::string& a : args) argv.push_back(a.data());
  const ArgumentCheck check = CheckArguments(static_cast<int>(argv.size()), argv.data(), paths);
  return {paths.config, check.help, check.unrecognised ? check.unrecognised : "",
          check.overlongConfig != nullptr, check.defaultTooLong};
}

const char kProgram[] = "C:\\GATE\\KESTREL.EXE";

TEST(CheckArguments, FormsOfTheCommandLine) {
  struct Case {
    std::vector<std::string> args;  // after the program path
    const char* configPath;
    bool help;
    // Expected in upper case, since the finding points at the changed argument; of several, the
    // last one counts, so /bad -worse gives -WORSE.
    const char* unrecognised;
  } cases[] = {
      {{}, "C:\\GATE\\KESTREL.CFG", false, ""},
      {{"/config:c:\\cfg\\my.cfg"}, "c:\\cfg\\my.cfg", false, ""},  // the path as typed
      {{"/Config=Mine.Cfg"}, "Mine.Cfg", false, ""},
      {{"-CONFIG=X.CFG"}, "X.CFG", false, ""},
      {{"/CONFIG:A.CFG", "/CONFIG:B.CFG"}, "B.CFG", false, ""},
      {{"/CONFIG:A.CFG", "/CONFIG:"}, "C:\\GATE\\KESTREL.CFG", false, ""},
      {{"/CONFIG"}, "C:\\GATE\\KESTREL.CFG", false, ""},
      {{"/C:X", "/HELP:X", "/:"}, "C:\\GATE\\KESTREL.CFG", false, ""},
      {{"/HELP"}, "C:\\GATE\\KESTREL.CFG", true, ""},
      {{"/?"}, "C:\\GATE\\KESTREL.CFG", true, ""},
      {{"-h"}, "C:\\GATE\\KESTREL.CFG", true, ""},
      {{"/CONFIGFILE:X"}, "C:\\GATE\\KESTREL.CFG", false, "/CONFIGFILE:X"},
      {{"config=x"}, "C:\\GATE\\KESTREL.CFG", false, "CONFIG=X"},
      {{"/bad", "-worse", "/?"}, "C:\\GATE\\KESTREL.CFG", true, "-WORSE"},
      {{"--help"}, "C:\\GATE\\KESTREL.CFG", true, ""},
      {{"--Version"}, "C:\\GATE\\KESTREL.CFG", false, ""},
      {{"--helpme"}, "C:\\GATE\\KESTREL.CFG", false, "--HELPME"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{kProgram};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Check(args);
    const std::string label = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(o.configPath, c.configPath) << label;
    EXPECT_EQ(o.help, c.help) << label;
    EXPECT_EQ(o.unrecognised, c.unrecognised) << label;
    EXPECT_FALSE(o.overlong) << label;
    EXPECT_FALSE(o.defaultTooLong) << label;
  }
}

TEST(CheckArguments, ProgramWithoutDirectoryLooksInTheCurrentOne) {
  EXPECT_EQ(Check({"KESTREL.EXE"}).configPath, "KESTREL.CFG");
  // With a count of 0 there is no program path at all, and an empty one is used instead.
  EXPECT_EQ(Check({}).configPath, "KESTREL.CFG");
}

TEST(CheckArguments, RefusesPathsThatDoNotFitTheirField) {
  // With the C: put before it the path has 71 characters, the most that fit beside the NUL; the
  // added Y below makes 72.
  const std::string value71(71 - 2, 'X');
  Outcome o = Check({kProgram, "/CONFIG:C:" + value71});
  EXPECT_FALSE(o.overlong);
  EXPECT_EQ(o.configPath.size(), 71u);

  o = Check({kProgram, "/CONFIG:C:" + value71 + "Y"});
  EXPECT_TRUE(o.overlong);

  // The last CONFIG switch wins, and so decides whether the path fits.
  EXPECT_TRUE(Check({kProgram, "/CONFIG:A", "/CONFIG:C:" + value71 + "Y"}).overlong);
  // The same two switches the other way round: the later path that fits must clear the earlier
  // finding.
  o = Check({kProgram, "/CONFIG:C:" + value71 + "Y", "/CONFIG:A"});
  EXPECT_FALSE(o.overlong);
  EXPECT_EQ(o.configPath, "A");

  // A directory of 60 characters leaves room for KESTREL.CFG (71); one more does not.
  const std::string dir60 = "C:\\" + std::string(56, 'D') + "\\";
  EXPECT_EQ(Check({dir60 + "K.EXE"}).configPath, dir60 + "KESTREL.CFG");
  // Four characters and the remaining 57 make a directory of 61, which fits its own field but
  // leaves no room for the file name.
  EXPECT_TRUE(Check({"C:\\D" + dir60.substr(3) + "K.EXE"}).defaultTooLong);
  // Here the directory, 102 characters with its slashes, is already too long for its own field.
  EXPECT_TRUE(Check({"/" + std::string(100, 'd') + "/kestrel"}).defaultTooLong);
  // With a CONFIG path the default is not needed.
  o = Check({"/" + std::string(100, 'd') + "/kestrel", "/CONFIG:K.CFG"});
  EXPECT_FALSE(o.defaultTooLong);
  EXPECT_EQ(o.configPath, "K.CFG");
}

TEST(ShowArgumentProblems, PrintsTheMessageOnceThenTheUsage) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ArgumentCheck check;
  // Help has no message of its own, so the output holds just the unrecognised argument and one
  // usage text.
  check.help = true;
  check.unrecognised = "/X";
  ShowArgumentProblems(check, out);
  EXPECT_EQ(ReadBackAndClose(out),
            "\nCannot understand argument : /X\n"
            "\nCommand line arguments:\n\n"
            "  /CONFIG:<Text configuration file>  (Default is KESTREL.CFG)\n"
            "\n\n");
}

}  // namespace
