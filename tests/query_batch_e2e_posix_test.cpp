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

// A line of a batch and its answer: the text that follows on standard output, the ending empty
// line included; null for what the same words given on the command line print (on standard
// output when the command finds something, else its one line on the error stream).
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
    if (e.answer != nullptr) {
      answers += e.answer;
      continue;
    }
    // The shell splits the words of the line as the batch does (a CR before the line end left
    // out).
    std::string words = e.line;
    if (!words.empty() && words.back() == '\r') words.pop_back();
    const RunResult alone = install.Run(options + " " + words, "");
    EXPECT_EQ(alone.out.empty(), alone.status != 0) << e.line;
    // A usage error's first line: the hint after it stays out of the batch's answer.
    const std::string said =
        alone.status == 2 ? alone.err.substr(0, alone.err.find('\n') + 1) : alone.err;
    answers += (alone.status == 0 ? alone.out : said) + "\n";
  }
  const RunResult r = install.Run(options + " --batch", input);
  EXPECT_EQ(r.out, answers);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, status);
  EXPECT_TRUE(install.NoLockFile());
}

TEST(QueryBatch, TextAnswersInOrderEachEndedByAnEmptyLine) {
  const Installation install;
  const char* const kAlone = nullptr;
  ExpectAnswers(
      install, "",
      {
          {"node 2:250/101", kAlone},
          {"points 2:250/101",
           "2:250/101.1  Alpha Beta   Alpha Desk\n2:250/101.3  Gamma Delta  Gamma Corner\n\n"},
          {"", ""},                // no words: no answer
          {"   # a comment", ""},  // likewise
          {"node 2:250/101 # the same again", kAlone},
          {"node 2:250/999", "kestrel-query: no system at 2:250/999.0\n\n"},
          {"sysop 'greta ostrand'", "2:250/101.0  Greta Ostrand  Lantern Point\n\n"},
          {"sysop \"Gamma\" 'De'lta", "2:250/101.3  Gamma Delta  Gamma Corner\n\n"},
          {"sysop Gamma\\ Delta", kAlone},
          {"sysop \"Gam\\ma\"", "kestrel-query: no system of sysop Gam\\ma\n\n"},
          {"dial -- 1-212-555", kAlone},
          {"nets 2\tnets", kAlone},
          {"bogus", "kestrel-query: unknown command 'bogus'\n\n"},
          {"zones", "2:2/0.0  Erik Holm  Northsea Gate\n\n"},
          {"node --json 2:250/101",
           "kestrel-query: option --json goes on the command line, not on a line of --batch\n\n"},
          {"sysop 'Greta",
           "kestrel-query: a single quote is not closed\n\n"},
          {"sysop \"Greta",
           "kestrel-query: a double quote is not closed\n\n"},
          {"sysop Greta\\",
           "kestrel-query: the line ends in a backslash\n\n"},
          {"--", "kestrel-query: no command given\n\n"},
          {"node 2:250/101\r", kAlone},  // a CR LF line end
      },
      2);
}

// The lines of out: each a JSON object, or "" for an empty line.
std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "every line ends with a line end";
    if (end == std::string::npos) break;
    const std::string line = out.substr(start, end - start);
    lines.push_back(line.empty() ? nlohmann::json("") : nlohmann::json::parse(line));
    start = end + 1;
  }
  return lines;
}

TEST(QueryBatch, JsonAnswersAreObjectsOneALineEachEndedByAnEmptyLine) {
  const Installation install;
  const RunResult r = install.Run(
      "--json --batch", "node 2:250/101\nnode 2:250/999\nnodes 2\npoints 2:250/101\nzones\n");
  using nlohmann::json;
  const std::vector<json> lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 11u) << r.out;
  const std::vector<std::pair<std::size_t, json>> expected = {
      {0, {{"address", "2:250/101.0"}, {"dialable", "040-555-0101"}, {"cost", 2}}},
      {2, {{"error", "no system at 2:250/999.0"}, {"exit", 1}}},
      {4, {{"error", "'2' is not zone:net"}, {"exit", 2}}},
      {6, {{"address", "2:250/101.1"}}},
      {7, {{"address", "2:250/101.3"}}},
      {9, {{"address", "2:2/0.0"}}},
  };
  for (const auto& [index, members] : expected) {
    for (const auto& [key, value] : members.items()) {
      EXPECT_EQ(lines[index].value(key, json()), value) << index << " " << key;
    }
  }
  for (std::size_t index : {1, 3, 5, 8, 10}) EXPECT_EQ(lines[index], "") << index;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "");
}

// A line that meets a damaged index answers with the nodelist's error, and the batch goes on.
TEST(QueryBatch, ADamagedIndexFailsItsLineOnly) {
  const Installation install;
  const std::string index = install / "FD/NODELIST.FDX";
  std::vector<std::uint8_t> bytes = kestrel_test::ReadFile(index);
  const std::uint32_t root = fdn::GetLE32(bytes.data() + fdn::kHeaderRootPage);
  for (std::size_t page = 1; (page + 1) * fdn::kNodelistPageSize <= bytes.size(); ++page) {
    if (page != root) bytes[page * fdn::kNodelistPageSize] = 0;
  }
  fdtest::WriteFile(index, bytes);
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
  EXPECT_EQ(r.out,
            "kestrel-query: the line is longer than 4096 bytes\n\n"
            "2:2/0.0  Erik Holm  Northsea Gate\n\n");
}

TEST(QueryBatch, RefusedOnTheCommandLineOrWithoutANodelist) {
  const Installation install;
  RunResult r = install.Run("--batch node 2:250/101", "zones\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--batch reads its commands from standard input"), std::string::npos)
      << r.err;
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
  EXPECT_EQ(answer("node 2:250/101").size(), 9u);
  EXPECT_FALSE(install.NoLockFile());
  EXPECT_EQ(answer("node 2:250/999"),
            std::vector<std::string>{"kestrel-query: no system at 2:250/999.0"});
  EXPECT_EQ(answer("points 2:250/101").size(), 2u);
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_TRUE(install.NoLockFile());
}

}  // namespace
