// A stop signal at each step of the run's end, in a real process (app/test_helper/stop_at_step):
// 128 + N only while the earlier list stands; once the new list is in place the run finishes,
// cleans up, says that the stop came late and ends with 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/test_site.h"
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  const std::vector<std::uint8_t> bytes = kestrel_test::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// SETUP.FD in fd/ names sem/ and nl/; node 2:250/101 has three points; USERS.TXT holds the
// earlier list and K.CFG names it.
class Site {
 public:
  Site() {
    WriteExportSite(dir_, fdtest::Source::Raw);
    fdtest::WriteFile(dir_ / "K.CFG",
                      "Outbound " + (dir_ / "USERS.TXT") + "\nSystem 2:250/101 east\n");
  }

  int RunStoppedAt(const std::string& step) {
    kestrel_test::ChildOptions options;
    options.changes["FD"] = dir_ / "fd";
    options.outputFile = dir_ / "out.txt";
    options.errorFile = dir_ / "err.txt";
    kestrel_test::ChildProcess child({KESTREL_STOP_AT_STEP, step, "/CONFIG:" + (dir_ / "K.CFG")},
                                     options);
    const int status = child.Wait();
    out = Read(dir_ / "out.txt") + Read(dir_ / "err.txt");
    return status;
  }

  // Temporary outbound files beside USERS.TXT and task lock files in sem/.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find("kestrel-new") != std::string::npos) names.push_back(name);
    }
    for (const auto& entry : fs::directory_iterator(dir_ / "sem")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::string List() const { return Read(dir_ / "USERS.TXT"); }

  std::string out;

 private:
  kestrel_test::TempDir dir_;
};

TEST(StopAtCommit, TheStatusTellsWhetherTheEarlierListStands) {
  const std::string newList =
      "USER               point.1@east  2:250/101.1  Point 1\r\n"
      "USER               point.2@east  2:250/101.2  Point 2\r\n"
      "USER               point.3@east  2:250/101.3  Point 3\r\n";
  const std::string late =
      "\nSIGTERM came after the outbound file was put in place: the run was finished first, "
      "and the new list stands";
  struct Case {
    const char* step;
    int status;
    bool earlierStands;
  } cases[] = {
      {"before-commit", 128 + 15, true},
      {"committing", 0, false},
      {"committed", 0, false},
      {"summarised", 0, false},
      {"cleaned-up", 0, false},
  };
  for (const Case& c : cases) {
    Site site;
    EXPECT_EQ(site.RunStoppedAt(c.step), c.status) << c.step << "\n" << site.out;
    EXPECT_EQ(site.List(), c.earlierStands ? kEarlierList : newList) << c.step;
    EXPECT_TRUE(site.Leftovers().empty()) << c.step << ": " << site.Leftovers().front();
    const bool summarised = site.out.find("\n\nProcessed 3 systems to ") != std::string::npos;
    EXPECT_EQ(summarised, !c.earlierStands) << c.step << "\n" << site.out;
    if (c.earlierStands) continue;
    // The notice comes last, after the summary and the clean-up.
    const std::size_t at = site.out.rfind(late);
    EXPECT_NE(at, std::string::npos) << c.step << "\n" << site.out;
    EXPECT_EQ(at + late.size(), site.out.size()) << c.step << "\n" << site.out;
  }
}

}  // namespace
