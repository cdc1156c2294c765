// fdcompile's command line: help and version on stdout with status 0, usage errors as one line
// and a pointer to the help on stderr with status 2, and the reason of every input it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

const std::string kNodelist = "Zone,2,Z,T,Zone_Sysop,-,9600\r\nHost,250,H,T,Host_Sysop,-,9600\r\n";

e2e::RunResult Fdcompile(const kestrel_test::TempDir& dir, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), FDCOMPILE_BINARY);
  return e2e::RunProgram(arguments, dir.path(), dir.path(), std::nullopt);
}

TEST(FdcompileCommandLine, HelpAndVersionGoToStandardOutput) {
  kestrel_test::TempDir dir;
  for (const char* help : {"--help", "-h"}) {
    const e2e::RunResult r = Fdcompile(dir, {help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out.rfind("Usage: fdcompile [--points FILE]", 0), 0u) << help << ": " << r.out;
    EXPECT_EQ(r.err, "") << help;
  }
  const e2e::RunResult version = Fdcompile(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("fdcompile \\(Kestrel\\) [0-9]+\\.[0-9]+\n")))
      << version.out;
}

TEST(FdcompileCommandLine, UsageErrorsNameTheProblemInOneLine) {
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT", kNodelist);
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{}, "two arguments wanted, NODELIST and DIR; 0 given"},
      {{"NODELIST.TXT"}, "two arguments wanted, NODELIST and DIR; 1 given"},
      {{"NODELIST.TXT", "OUT", "MORE"}, "two arguments wanted, NODELIST and DIR; 3 given"},
      {{"--frobnicate", "NODELIST.TXT", "OUT"}, "unknown option --frobnicate"},
      {{"NODELIST.TXT", "OUT", "--points"}, "--points needs a value"},
      {{"--setup-path=", "NODELIST.TXT", "OUT"}, "--setup-path needs a value"},
      {{"NODELIST.TXT", "OUT", "--extension"}, "--extension needs a value"},
      {{"--extension", "AB", "NODELIST.TXT", "OUT"}, "the extension 'AB' is not three characters"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = Fdcompile(dir, c.arguments);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_EQ(r.out, "") << c.says;
    EXPECT_EQ(r.err, std::string("fdcompile: ") + c.says + "\nTry 'fdcompile --help'\n");
  }
}

TEST(FdcompileCommandLine, RefusedInputsGiveTheReason) {
  // The output directory is not named OUT: the captures are "out" and "err" in the same
  // directory, and Windows' names have no letter case.
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT", kNodelist);
  std::filesystem::create_directory(dir / "LISTS");
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  } cases[] = {
      // A directory once read as a file of some exabytes and ended in std::bad_alloc.
      {{".", "COMPILED"}, "fdcompile: .: cannot be read: it is a directory, not a file\n"},
      {{"--points", "LISTS", "NODELIST.TXT", "COMPILED"},
       "fdcompile: LISTS: cannot be read: it is a directory, not a file\n"},
      {{"NONE.TXT", "COMPILED"}, "fdcompile: NONE.TXT: cannot be read: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = Fdcompile(dir, c.arguments);
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_EQ(r.err, c.says);
  }
  EXPECT_EQ(Fdcompile(dir, {"NODELIST.TXT", "COMPILED"}).status, 0);
}

}  // namespace
