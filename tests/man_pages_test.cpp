// The man pages (man/*.1, man/*.5) are the reference of the programs and the configuration file:
// they pass the linters of groff and mandoc without a warning, and every exit status a program's
// --help names is an entry of its page's EXIT STATUS section.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = KESTREL_SOURCE_DIR;

std::vector<fs::path> ManPages() {
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(kSource / "man")) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".1" || extension == ".5") pages.push_back(entry.path());
  }
  return pages;
}

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a linter over every page; its output, when there is any, is the test's failure.
void ExpectQuiet(const std::string& tool, const std::string& command) {
  if (!HasTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::vector<fs::path> pages = ManPages();
  ASSERT_GE(pages.size(), 4u);
  const kestrel_test::TempDir capture;
  for (const fs::path& page : pages) {
    const e2e::RunResult r = e2e::RunCaptured(command + " " + e2e::Quote(page.string()),
                                              capture.path());
    EXPECT_EQ(r.out + r.err, "") << page.filename().string() << " under " << command;
  }
}

TEST(ManPages, GroffFindsNothingToWarnAbout) {
  ExpectQuiet("groff", "LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8");
}

TEST(ManPages, MandocFindsNothingToWarnAbout) {
  // Warnings and worse; style hints (such as long source lines) are not faults.
  ExpectQuiet("mandoc", "mandoc -T lint -W warning");
}

// The tags of a page's EXIT STATUS section: the line after each .TP, without markup.
std::set<std::string> ExitStatusTags(const fs::path& page) {
  std::set<std::string> tags;
  std::istringstream in(e2e::ReadText(page.string()));
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) inSection = line.find("EXIT STATUS") != std::string::npos;
    if (!inSection || line.rfind(".TP", 0) != 0 || !std::getline(in, line)) continue;
    line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ |\\f.|")"), "");
    tags.insert(line);
  }
  return tags;
}

// The numbers of the "Exit status:" paragraph of a help text: "Exit status: 0 done, 1 ..."
std::set<std::string> StatusesInHelp(const std::string& help) {
  std::set<std::string> statuses;
  const std::size_t start = help.find("Exit status:");
  if (start == std::string::npos) return statuses;
  std::size_t end = help.find("\n\n", start);
  if (end == std::string::npos) end = help.size();
  const std::string paragraph = help.substr(start, end - start);
  static const std::regex kStatus(R"((?:^|[:,] *|\n *)(\d+) )");
  for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), kStatus), last; it != last;
       ++it)
    statuses.insert((*it)[1]);
  return statuses;
}

TEST(ManPages, EveryExitStatusAProgramNamesIsInItsPage) {
  struct Program {
    const char* name;
    const char* binary;
  } programs[] = {{"kestrel-query", KESTREL_QUERY_BINARY}, {"fdcompile", FDCOMPILE_BINARY}};
  const kestrel_test::TempDir capture;
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    const e2e::RunResult help = e2e::RunProgram({program.binary, "--help"},
                                                capture.path(), capture.path(),
                                                std::nullopt);
    ASSERT_EQ(help.status, 0);
    const std::set<std::string> named = StatusesInHelp(help.out);
    EXPECT_GE(named.size(), 3u) << help.out;
    const std::set<std::string> tags =
        ExitStatusTags(kSource / "man" / (std::string(program.name) + ".1"));
    for (const std::string& status : named)
      EXPECT_TRUE(tags.count(status)) << "status " << status << " is not in the EXIT STATUS of "
                                      << program.name << ".1";
  }
  // kestrel's own texts name no status; its page still lists those of every run.
  const std::set<std::string> kestrel = ExitStatusTags(kSource / "man" / "kestrel.1");
  for (const char* status : {"0", "1", "2", "3", "11", "128 + N"})
    EXPECT_TRUE(kestrel.count(status)) << status;
}

}  // namespace
