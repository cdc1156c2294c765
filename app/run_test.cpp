#include "app/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/test_environment.h"
#include "app/test_site.h"
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

namespace fs = std::filesystem;

// An installation in a temporary directory: SETUP.FD in fd/ names sem/ and nl/; K.CFG names the
// outbound file it is given; USERS.TXT holds the earlier list. Node 2:250/101 has three points
// whose records are in FDPOINT.PVT, which the nodelist lacks when broken is set.
class Installation {
 public:
  explicit Installation(bool broken) { WriteExportSite(dir_, fdtest::Source::PointPvt, broken); }

  std::string Path(const std::string& name) const { return dir_ / name; }
  void WriteConfig(const std::string& outbound) const {
    fdtest::WriteFile(Path("K.CFG"), "Outbound " + outbound + "\nSystem 2:250/101 east\n");
  }

  // Runs the tool in this process on the run object, with only FD set; the console's output is
  // kept in out and err.
  int Run(app::ExportRun& run) {
    const FixedEnvironment env({{"FD", Path("fd")}});
    std::vector<std::string> args = {"kestrel", "/CONFIG:" + Path("K.CFG")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = app::Run(static_cast<int>(argv.size()), argv.data(), run);
    std::fflush(stdout);
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }

  // The temporary outbound files and task lock files in the directory and sem/.
  std::vector<std::string> Leftovers() const {
    return kestrel_test::RunLeftovers(dir_.path(), dir_ / "sem");
  }

  std::string out;
  std::string err;

 private:
  kestrel_test::TempDir dir_;
};

// A failure deep in the export comes back to the caller of Run as the run's status: the outbound
// file's replacement is abandoned when Run returns, and the task lock file is deleted when the
// run object goes. Nothing ends the process on the way.
TEST(RunFailures, ADeepFailureReturnsItsStatusWithTheCleanUpDone) {
  struct Case {
    const char* name;
    bool broken;           // the nodelist lacks FDPOINT.PVT
    const char* outbound;  // empty: USERS.TXT of the installation
    int status;
    const char* says;  // on the console (out or err)
  } cases[] = {
      {"nodelist fault", true, "", 11, "Export stopped; the outbound file is left as it was"},
      {"write failure", false, "/dev/full", 1, "Unable to write outbound file: "},
      {"success", false, "", 0, "Processed 3 systems to "},
  };
  for (const Case& c : cases) {
    if (std::string(c.outbound) == "/dev/full" && kestrel_test::OnWindows()) continue;
    Installation site(c.broken);
    site.WriteConfig(c.outbound[0] != '\0' ? c.outbound : site.Path("USERS.TXT"));
    auto run = std::make_unique<app::ExportRun>();
    EXPECT_EQ(site.Run(*run), c.status) << c.name << "\n" << site.out << site.err;
    EXPECT_NE((site.out + site.err).find(c.says), std::string::npos) << c.name << site.out;
    if (c.broken) {
      EXPECT_EQ(run->nodelist.FaultCode(), FrontDoorNode::PointPvtUnavailable);
    }
    // The replacement is settled when Run returns; the lock file is the run object's.
    EXPECT_EQ(site.Leftovers(), std::vector<std::string>{"FDNODE0.BSY"}) << c.name;
    const std::vector<std::uint8_t> bytes = kestrel_test::ReadFile(site.Path("USERS.TXT"));
    const std::string list(bytes.begin(), bytes.end());
    if (c.status == 0) {
      EXPECT_NE(list, kEarlierList) << c.name;
    } else {
      EXPECT_EQ(list, kEarlierList) << c.name;
    }
    run.reset();
    EXPECT_TRUE(site.Leftovers().empty()) << c.name;
  }
}

}  // namespace
