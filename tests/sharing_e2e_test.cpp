// The sharing of the nodelist between a run and another program, end to end. On Windows the
// sharing modes are the system's, so they bind every program, also one that opens the files
// with a plain fopen; on POSIX systems they are advisory locks that such a program never sees.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "test_support/child_process.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using kestrel_test::OnWindows;

// A FrontDoor directory with SETUP.FD, a nodelist with one point under 2:250/101, a semaphore
// directory and an outbound file beside them.
class SharedNodelist : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "sem");
    fdtest::Nodelist list;
    fdtest::System node;
    node.address = {2, 250, 101, 0};
    fdtest::System point;
    point.address = {2, 250, 101, 1};
    point.sysop = "Alpha_Beta";
    list.systems = {node, point};
    fdtest::WriteNodelist(dir_ / "nl", list);
    fdtest::WriteFile(dir_ / "SETUP.FD",
                      fdtest::EncodeSetup(dir_.path() + "/", dir_ / "sem/", dir_ / "nl/"));
  }

  kestrel_test::ChildOptions Options() const {
    kestrel_test::ChildOptions options;
    options.workingDirectory = dir_.path();
    options.environment = std::map<std::string, std::string>{{"FD", dir_.path()}};
    return options;
  }

  std::string Index() const { return dir_ / "nl/NODELIST.FDX"; }

  kestrel_test::TempDir dir_;
};

// While a run has the nodelist open, a plain writer of its index is shut out on Windows.
TEST_F(SharedNodelist, ARunShutsOutAPlainWriterOnWindows) {
  kestrel_test::Feed feed(dir_.path());
  kestrel_test::ChildProcess run({KESTREL_BINARY, "/CONFIG:" + feed.path()}, Options());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(feed.Connect()) << "the run never opened its configuration";
  errno = 0;
  std::FILE* writer = std::fopen(Index().c_str(), "r+b");
  const int error = writer == nullptr ? errno : 0;
  if (writer != nullptr) std::fclose(writer);
  std::FILE* reader = std::fopen(Index().c_str(), "rb");
  EXPECT_NE(reader, nullptr) << "reading is shared";
  if (reader != nullptr) std::fclose(reader);
  feed.Write("Outbound " + (dir_ / "USERS.TXT") + "\nSystem 2:250/101 east\n");
  feed.Close();
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(error, OnWindows() ? EACCES : 0);
  EXPECT_NE(e2e::ReadText(dir_ / "USERS.TXT").find("alpha.beta@east"), std::string::npos);
}

// A nodelist index that a plain program has open for writing cannot be opened by a run on
// Windows: the run ends with status 11 instead of reading an index that may be half written.
TEST_F(SharedNodelist, APlainWriterOfTheIndexStopsTheRunOnWindows) {
  fdtest::WriteFile(dir_ / "K.CFG", "Outbound " + (dir_ / "USERS.TXT") + "\n");
  kestrel_test::TempDir capture;
  std::FILE* writer = std::fopen(Index().c_str(), "r+b");
  ASSERT_NE(writer, nullptr);
  const e2e::RunResult held = e2e::RunProgram({KESTREL_BINARY, "/CONFIG:" + (dir_ / "K.CFG")},
                                              dir_.path(), capture.path(), *Options().environment);
  std::fclose(writer);
  if (OnWindows()) {
    EXPECT_EQ(held.status, 11);
    EXPECT_NE(held.out.find("Error opening nodelist indices."), std::string::npos) << held.out;
  } else {
    EXPECT_EQ(held.status, 0) << held.out;
  }
  const e2e::RunResult free = e2e::RunProgram({KESTREL_BINARY, "/CONFIG:" + (dir_ / "K.CFG")},
                                              dir_.path(), capture.path(), *Options().environment);
  EXPECT_EQ(free.status, 0) << "once the writer is gone: " << free.out;
  EXPECT_TRUE(fs::is_empty(dir_ / "sem")) << "no lock file is left";
}

// An outbound file that a plain reader holds open is not replaced on Windows, which renames no
// file over one that is open without sharing its deletion: the run fails, the reader keeps the
// old list and the temporary file goes. POSIX systems replace it, and the reader reads on in the
// old file.
TEST_F(SharedNodelist, AnOutboundFileHeldByAReaderIsReplacedOnlyOnPosix) {
  fdtest::WriteFile(dir_ / "USERS.TXT", std::string("old list\r\n"));
  fdtest::WriteFile(dir_ / "K.CFG", "Outbound USERS.TXT\nSystem 2:250/101 east\n");
  kestrel_test::TempDir capture;
  std::FILE* reader = std::fopen((dir_ / "USERS.TXT").c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  const e2e::RunResult r = e2e::RunProgram({KESTREL_BINARY, "/CONFIG:K.CFG"}, dir_.path(),
                                           capture.path(), *Options().environment);
  std::fclose(reader);
  if (OnWindows()) {
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "Unable to write outbound file: Permission denied\n") << r.out;
    EXPECT_EQ(e2e::ReadText(dir_ / "USERS.TXT"), "old list\r\n");
  } else {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(e2e::ReadText(dir_ / "USERS.TXT").find("alpha.beta@east"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir_ / ".USERS.TXT.kestrel-new"));
  EXPECT_TRUE(fs::is_empty(dir_ / "sem"));
}

}  // namespace
