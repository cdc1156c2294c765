// End-to-end runs of kestrel-query --batch: lines on standard input and the answers in order,
// in text and in JSON, the refusals of lines it cannot take, the batch's status, and a script
// that keeps it as a co-process, reading each answer before it writes the next line.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "test_support/child_process.h"
#include "test_support/damaged_index.h"
#include "test_support/files.h"
#include "tests/e2e_support.h"
#include "writer/nodelist_writer.h"

namespace {

using e2e::Quote;
using e2e::RunResult;

fdtest::System Sys(fdtest::Address address, std::string sysop, std::string name,
                   fdtest::Source source = fdtest::Source::Raw) {
  fdtest::System system;
  system.address = address;
  system.sysop = std::move(sysop);
  system.systemName = std::move(name);
  system.source = source;
  system.location = "Harwick";
  system.phone = "49-40-555-0101";
  return system;
}

// A nodelist in FD/ named by FD/SETUP.FD, lock files in SYS/.
class Installation {
 public:
  Installation() {
    fdtest::Nodelist nodelist;
    nodelist.systems = {
        Sys({2, 2, 0, 0}, "Erik_Holm", "Northsea_Gate"),
        Sys({2, 250, 0, 0}, "Hanna_Voss", "Harwick_Net"),
        Sys({2, 250, 101, 0}, "Greta_Ostrand", "Lantern_Point"),
        Sys({2, 250, 101, 1}, "Alpha_Beta", "Alpha_Desk", fdtest::Source::PointPvt),
        Sys({2, 250, 101, 3}, "Gamma_Delta", "Gamma_Corner", fdtest::Source::PointPvt),
    };
    nodelist.phoneRules = {{"DOM", "0", 2}, {"INTL", "00", 9}};
    nodelist.nodelistFanout = 3;  // pages below the root, for a damaged one
    fdtest::WriteNodelist(dir_ / "FD", nodelist);
    std::filesystem::create_directories(dir_ / "SYS");
    fdtest::WriteFile(dir_ / "FD/SETUP.FD", fdtest::EncodeSetup(dir_ / "SYS/", "", dir_ / "FD/"));
  }

  std::string operator/(const std::string& name) const { return dir_ / name; }

  // Runs kestrel-query with these arguments and this text on its standard input.
  RunResult Run(const std::string& arguments, const std::string& input) const {
    const std::string capture = dir_ / ".run";
    std::filesystem::create_directories(capture);
    fdtest::WriteFile(capture + "/in", input);
    return RunFrom(arguments, capture + "/in");
  }

  // The same with the file at inputPath as standard input.
  RunResult RunFrom(const std::string& arguments, const std::string& inputPath) const {
    const std::string capture = dir_ / ".run";
    std::filesystem::create_directories(capture);
    // The arguments come last and end a line of their own, so that a # in them comments out
    // nothing else.
    const std::string command = "(cd " + Quote(dir_.path()) +
                                " && env -u TASK -u KESTREL_CODEPAGE FD=" + Quote(dir_ / "FD") +
                                " " + Quote(KESTREL_QUERY_BINARY) + " <" + Quote(inputPath) +
                                " " + arguments + "\n)";
    RunResult result = e2e::RunCaptured(command, capture);
    std::filesystem::remove_all(capture);
    return result;
  }

  bool NoLockFile() const { return std::filesystem::is_empty(dir_ / "SYS"); }

 private:
  kestrel_test::TempDir dir_;
};

// The answer a batch gives to a line: what the same words given on the command line print
// when they find something, else their message on one line (a usage error's first line, without
// the hint after it): in text after "kestrel-query: ", in JSON as an error object.
std::string AloneAnswer(const Installation& install, const std::string& options,
                        std::string words) {
  // The shell splits the words as the batch does (a CR before the line end left out).
  if (!words.empty() && words.back() == '\r') words.pop_back();
  const RunResult alone = install.Run(options + " " + words, "");
  EXPECT_EQ(alone.out.empty(), alone.status != 0) << words;
  if (alone.status == 0) return alone.out + "\n";
  const std::string prefix = "kestrel-query: ";
  EXPECT_EQ(alone.err.compare(0, prefix.size(), prefix), 0) << alone.err;
  const std::string message = alone.err.substr(prefix.size(), alone.err.find('\n') - prefix.size());
  if (options.find("--json") == std::string::npos) return prefix + message + "\n\n";
  return nlohmann::json{{"error", message}, {"exit", alone.status}}.dump() + "\n\n";
}

// A line of a batch and its answer: the text that follows on standard output, the ending empty
// line included; null for AloneAnswer.
struct Exchange {
  const char* line;
  const char* answer;
};

// Runs the lines as one batch; the answers must come in order and nothing else.
void ExpectAnswers(const Installation& install, const std::string& options,
                   const std::vector<Exchange>& exchanges, int status) {
  std::string input;
  std::string answers;
  for (const Exchange& e : exchanges) {
    input += std::string(e.line) + "\n";
    answers += e.answer != nullptr ? std::string(e.answer) : AloneAnswer(install, options, e.line);
  }
  const RunResult r = install.Run(options + " --batch", input);
  EXPECT_EQ(r.out, answers);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, status);
  EXPECT_TRUE(install.NoLockFile());
}

constexpr const char* kAlone = nullptr;

TEST(QueryBatch, TextAnswersInOrderEachEndedByAnEmptyLine) {
  const Installation install;
  ExpectAnswers(
      install, "",
      {
          {"node 2:250/101", kAlone},
          {"points 2:250/101", kAlone},
          {"", ""},                // no words: no answer
          {"   # a comment", ""},  // likewise
          {"node 2:250/101 # the same again", kAlone},
          {"node 2:250/999", kAlone},
          {"sysop 'greta ostrand'", kAlone},
          {"sysop \"Gamma\" 'De'lta", kAlone},
          {"sysop Gamma\\ Delta", kAlone},
          {"sysop \"Gam\\ma\"", kAlone},
          {"dial -- 1-212-555", kAlone},
          {"nets 2\tnets", kAlone},
          {"bogus", "kestrel-query: unknown command 'bogus'\n\n"},
          {"zones", kAlone},
          {"nodes 2:250 --status host", kAlone},  // a command's own option
          {"nodes --status=hub,host 2:250", kAlone},
          {"sysop --key greta_", kAlone},
          {"sysop -- --key", kAlone},
          {"nodes 2:250 --status", kAlone},
          {"node --json 2:250/101",
           "kestrel-query: option --json goes on the command line, not on a line of --batch\n\n"},
          {"sysop 'Greta", "kestrel-query: a single quote is not closed\n\n"},
          {"sysop \"Greta", "kestrel-query: a double quote is not closed\n\n"},
          {"sysop Greta\\", "kestrel-query: the line ends in a backslash\n\n"},
          {"--", "kestrel-query: no command given\n\n"},
          {"zones --setup=/x", "kestrel-query: option --setup goes on the command line, not on a "
                               "line of --batch\n\n"},
          {"node 2:250/101\r", kAlone},  // a CR LF line end
      },
      2);
}

TEST(QueryBatch, JsonAnswersAreObjectsOneALineEachEndedByAnEmptyLine) {
  const Installation install;
  ExpectAnswers(install, "--json",
                {
                    {"node 2:250/101", kAlone},
                    {"node 2:250/999", kAlone},
                    {"nodes 2", kAlone},
                    {"points 2:250/101", kAlone},
                    {"zones", kAlone},
                    {"sysop 'Greta", "{\"error\":\"a single quote is not closed\",\"exit\":2}\n\n"},
                },
                2);
  // Every line of an answer but the empty one that ends it is one object.
  const RunResult r = install.Run("--json --batch", "points 2:250/101\nnode 2:250/999\n");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < r.out.size()) {
    const std::size_t end = r.out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = r.out.substr(start, end - start);
    lines.push_back(line.empty() ? "" : nlohmann::json::parse(line).value("address", "error"));
    start = end + 1;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"2:250/101.1", "2:250/101.3", "", "error", ""}));
}

// A line that meets a damaged index answers with the nodelist's error, and the batch goes on.
TEST(QueryBatch, ADamagedIndexFailsItsLineOnly) {
  const Installation install;
  kestrel_test::EmptyAllButTheRootPage(install / "FD/NODELIST.FDX");
  const RunResult r = install.Run("--batch", "points 2:250/101\ndial 1-212-555\n");
  const std::string says = "kestrel-query: Error reading the nodelist. Nodelist error 23: ";
  ASSERT_EQ(r.out.compare(0, says.size(), says), 0) << r.out;
  EXPECT_NE(r.out.find("NODELIST.FDX"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n\nNumber:   1-212-555\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 11);
  EXPECT_TRUE(install.NoLockFile());
}

TEST(QueryBatch, TheStatusIsTheWorstOfItsLines) {
  const Installation install;
  struct Case {
    std::string input;
    int status;
  } cases[] = {
      {"", 0},
      {"\n# nothing to do\n", 0},
      {"node 2:250/101\nzones", 0},  // the last line needs no line end
      {"node 2:250/101\nnode 2:250/999\nzones\n", 1},
      {"node 1\nnode 2:250/999\n", 2},
      {std::string("node 2:250/101\0\n", 16), 2},
      {"sysop " + std::string(5000, 'x') + "\nzones\n", 2},
  };
  for (const Case& c : cases) {
    const RunResult r = install.Run("--batch", c.input);
    EXPECT_EQ(r.status, c.status) << c.input.substr(0, 40) << "\n" << r.out;
  }
  // A refused line is answered, and the lines after it still are.
  const RunResult r = install.Run("--batch", "sysop " + std::string(5000, 'x') + "\nzones\n");
  EXPECT_EQ(r.out, "kestrel-query: the line is longer than 4096 bytes\n\n" +
                       AloneAnswer(install, "", "zones"));
}

TEST(QueryBatch, RefusedOnTheCommandLineOrWithoutANodelist) {
  const Installation install;
  RunResult r = install.Run("--batch node 2:250/101", "zones\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--batch reads its commands from standard input"), std::string::npos)
      << r.err;
  r = install.Run("--batch --key", "sysop greta_\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--key goes on a line of --batch"), std::string::npos) << r.err;
  r = install.Run("--batch --nodelist " + Quote(install / "NONE") + " --no-lock", "zones\n");
  EXPECT_EQ(r.status, 11);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Error opening nodelist indices."), std::string::npos) << r.err;
  // Standard input that cannot be read (a directory) is no empty batch.
  r = install.RunFrom("--batch", install / "SYS");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "kestrel-query: cannot read the commands from standard input: Is a directory\n");
  EXPECT_TRUE(install.NoLockFile());
}

// A script writes a line, reads its answer to the empty line, and only then writes the next:
// each answer must come out before the next line goes in. The task lock file is held while the
// batch runs and gone when its input ends.
TEST(QueryBatch, ACoProcessGetsEachAnswerBeforeItWritesTheNextLine) {
  const Installation install;
  kestrel_test::ChildOptions options;
  options.pipes = true;
  options.changes = {{"FD", install / "FD"}, {"TASK", std::nullopt}};
  kestrel_test::ChildProcess child({KESTREL_QUERY_BINARY, "--batch"}, options);
  ASSERT_TRUE(child.started());
  const auto answer = [&child](const std::string& line) {
    child.WriteLine(line);
    std::vector<std::string> lines;
    for (std::string got = child.ReadLine(); !got.empty(); got = child.ReadLine()) {
      lines.push_back(got);
    }
    return lines;
  };
  const auto lines = [](const std::string& text) {
    std::vector<std::string> split;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      split.push_back(text.substr(start, end - start));
    }
    split.pop_back();  // the empty line that ends the answer
    return split;
  };
  EXPECT_EQ(answer("node 2:250/101"), lines(AloneAnswer(install, "", "node 2:250/101")));
  EXPECT_FALSE(install.NoLockFile());
  EXPECT_EQ(answer("node 2:250/999"), lines(AloneAnswer(install, "", "node 2:250/999")));
  EXPECT_EQ(answer("points 2:250/101").size(), 2u);
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_TRUE(install.NoLockFile());
}

}  // namespace
