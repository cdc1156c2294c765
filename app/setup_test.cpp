/*
 * Checks the reading of SETUP.FD with encoded files in a temporary directory and a
 * FixedEnvironment in place of the real variables. The fixture keeps one paths_ object across
 * reads, so loops over cases clear it before each read. Tests outside the fixture look only at the
 * outcome, and ShowSetupProblem is given results filled in by hand.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/test_environment.h"
#include "nodelist/allocation.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

// SETUP.FD read into fresh paths.
SetupResult ReadSetup() {
  fdn::SetupPaths paths;
  // The leading :: is needed: the helper's own name hides the global function inside this
  // namespace.
  return ::ReadSetup(paths);
}

class ReadSetupTest : public ::testing::Test {
 protected:
  void ClearPaths() { paths_ = {}; }

  // Writes SETUP.FD into the temporary directory and reads it with FD pointing there.
  SetupResult Read(const std::vector<std::uint8_t>& setup,
                   std::map<std::string, std::string> vars = {}) {
    fdtest::WriteFile(dir_ / "SETUP.FD", setup);
    // emplace leaves an FD that the test passed in vars as it is.
    vars.emplace("FD", dir_.path());
    FixedEnvironment env(vars);
    return ::ReadSetup(paths_);
  }

  kestrel_test::TempDir dir_;
  fdn::SetupPaths paths_;
};

TEST_F(ReadSetupTest, ReadsAndExpandsTheThreePaths) {
  const SetupResult r =
      Read(fdtest::EncodeSetup("C:\\FD\\", "C:\\SEM$[PADTASK]\\", "$[SYSPATH]NODELIST\\"),
           {{"TASK", "12"}});
  ASSERT_EQ(r.status, SetupStatus::Ok);
  // FD of slashes alone takes a slash before the name, one with a backslash a backslash.
  const std::string separator = dir_.path().find('\\') == std::string::npos ? "/" : "\\";
  // The name tried is reported on success as well, not only after a failed open.
  EXPECT_EQ(std::string(r.fileName), dir_.path() + separator + "SETUP.FD");
  EXPECT_STREQ(paths_.system, "C:\\FD\\");
  EXPECT_STREQ(paths_.semaphore, "C:\\SEM012\\");
  EXPECT_STREQ(paths_.nodelist, "C:\\FD\\NODELIST\\");
}

TEST_F(ReadSetupTest, SysPathGivesTheExpandedSystemPathToTheOthers) {
  // Inside the system path itself SYSPATH is that path's text as read.
  const SetupResult r =
      Read(fdtest::EncodeSetup("C:\\$[DD]\\$[SYSPATH]", "$[SYSPATH]SEM", "$[SYSPATH]NL"));
  ASSERT_EQ(r.status, SetupStatus::Ok);
  // The system path is expanded once: $[DD] becomes 05, and the text put in for $[SYSPATH] keeps
  // its own macros unexpanded. The other two paths then start with this whole result.
  EXPECT_STREQ(paths_.system, "C:\\05\\C:\\$[DD]\\$[SYSPATH]");
  EXPECT_STREQ(paths_.semaphore, "C:\\05\\C:\\$[DD]\\$[SYSPATH]SEM");
  EXPECT_STREQ(paths_.nodelist, "C:\\05\\C:\\$[DD]\\$[SYSPATH]NL");
}

TEST_F(ReadSetupTest, AnEmptySemaphorePathTakesTheSystemPath) {
  // The second value is not empty as stored but expands to nothing, so the fallback has to look at
  // the expanded path.
  for (const char* semaphore : {"", "$[NOSUCH]"}) {
    ClearPaths();
    ASSERT_EQ(Read(fdtest::EncodeSetup("C:\\FD\\", semaphore, "C:\\NL\\")).status, SetupStatus::Ok);
    EXPECT_STREQ(paths_.semaphore, "C:\\FD\\") << semaphore;
  }
}

TEST_F(ReadSetupTest, SizesOfTheFile) {
  // 14699 bytes is the least size accepted: one byte less is too short, while a longer file is
  // read as well.
  struct Case {
    std::size_t size;
    SetupStatus status;
  } cases[] = {
      {14699, SetupStatus::Ok},      {20000, SetupStatus::Ok}, {14698, SetupStatus::TooShort},
      {9975, SetupStatus::TooShort},  // every path is there, the block is not
      {0, SetupStatus::TooShort},
  };
  for (const Case& c : cases) {
    // A nodelist path left by an earlier Ok case could otherwise spoil the check for an empty one
    // below.
    ClearPaths();
    const SetupResult r = Read(fdtest::EncodeSetup("C:\\FD\\", "", "C:\\NL\\", c.size));
    EXPECT_EQ(r.status, c.status) << c.size;
    if (c.status == SetupStatus::TooShort) {
      EXPECT_EQ(r.bytesRead, c.size);
      EXPECT_STREQ(paths_.nodelist, "") << "nothing taken from a short file";
    }
  }
}

TEST_F(ReadSetupTest, PathsMustFitTheirFieldAsReadAndExpanded) {
  // A field holds 71 characters and the NUL, so p71 just fits and p72 is refused as stored.
  // C:\$[BIG] is short as stored but expands to 3 + 71 = 74 characters, and $[SYSPATH]X to 71 + 1
  // = 72, which gives the other status.
  const std::string p71(71, 'P'), p72(72, 'P');
  struct Case {
    std::string system, semaphore, nodelist;
    std::map<std::string, std::string> vars;
    SetupStatus status;
    const char* pathName;
  } cases[] = {
      {p71, p71, p71, {}, SetupStatus::Ok, ""},
      {p72, "", "N", {}, SetupStatus::PathTooLong, "system"},
      {"S", p72, "N", {}, SetupStatus::PathTooLong, "semaphore"},
      {"S", "", p72 + "PPP", {}, SetupStatus::PathTooLong, "nodelist"},
      {"C:\\$[BIG]", "", "N", {{"BIG", p71}}, SetupStatus::ExpandedTooLong, "system"},
      {p71, "$[SYSPATH]X", "N", {}, SetupStatus::ExpandedTooLong, "semaphore"},
      {p71, "", "$[SYSPATH]N", {}, SetupStatus::ExpandedTooLong, "nodelist"},
      {p71, "", "$[SYSPATH]", {}, SetupStatus::Ok, ""},
  };
  for (const Case& c : cases) {
    ClearPaths();
    const SetupResult r = Read(fdtest::EncodeSetup(c.system, c.semaphore, c.nodelist), c.vars);
    EXPECT_EQ(r.status, c.status) << c.system << " | " << c.semaphore << " | " << c.nodelist;
    EXPECT_STREQ(r.pathName, c.pathName);
  }
  // Rests on the order of the cases: the last one succeeds, and its $[SYSPATH] leaves the 71
  // characters of p71 here.
  EXPECT_EQ(std::strlen(paths_.nodelist), 71u);
}

TEST(ReadSetup, NameOfTheFileFromFd) {
  struct Case {
    const char* fd;  // null: FD not set
    const char* fileName;
  } cases[] = {
      {nullptr, "SETUP.FD"},
      {"C:\\FD", "C:\\FD\\SETUP.FD"},
      {"C:\\FD\\", "C:\\FD\\SETUP.FD"},
      {"C:", "C:\\SETUP.FD"},
      {"", "\\SETUP.FD"},
      {"/no/such/dir/", "/no/such/dir/SETUP.FD"},
      {"/no/such/dir", "/no/such/dir/SETUP.FD"},  // a path of slashes gets a slash
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> vars;
    // Unset and empty differ: without FD the name is SETUP.FD alone, while an empty FD still gets
    // the separator and gives \SETUP.FD.
    if (c.fd != nullptr) vars["FD"] = c.fd;
    FixedEnvironment env(vars);
    const SetupResult r = ReadSetup();
    // Holds only while none of these files exists, the one in the working directory included.
    EXPECT_EQ(r.status, SetupStatus::CannotOpen) << (c.fd ? c.fd : "(unset)");
    EXPECT_STREQ(r.fileName, c.fileName);
  }
}

TEST(ReadSetup, RefusesAnFdValueTooLongForTheFileName) {
  const std::string fd62 = "C:\\" + std::string(59, 'F');  // + "\SETUP.FD" = 71 characters
  {
    // The block ends this environment before the next one is set up.
    FixedEnvironment env({{"FD", fd62}});
    const SetupResult r = ReadSetup();
    EXPECT_EQ(r.status, SetupStatus::CannotOpen);
    EXPECT_EQ(std::strlen(r.fileName), 71u);
  }
  // One more F makes 63 + 9 = 72 characters, one over the field.
  FixedEnvironment env({{"FD", fd62 + "F"}});
  EXPECT_EQ(ReadSetup().status, SetupStatus::FdTooLong);
}

TEST(ReadSetup, ReportsWhenTheBufferCannotBeHad) {
  // Refuses just the request for 14699 bytes, the least size of a whole file, so that other
  // allocations still succeed.
  fdn::SetAllocationFailure([](std::size_t size) { return size == 14699; });
  const SetupResult r = ReadSetup();
  // Cleared before the check, so that later reads in the same process get their buffer.
  fdn::SetAllocationFailure({});
  EXPECT_EQ(r.status, SetupStatus::NoMemory);
}

// The standard messages, the path tried and the reason after them.
TEST(ShowSetupProblem, StandardMessages) {
  struct Case {
    SetupStatus status;
    int error;
    bool locked;
    const char* text;
  } cases[] = {
      {SetupStatus::NoMemory, 0, false, "\nUnable to allocate memory for SETUP.FD\n"},
      {SetupStatus::CannotOpen, ENOENT, false,
       "\nSETUP.FD must be in the current directory, or pointed to by\n"
       "an FD environment variable\nC:\\FD\\SETUP.FD: No such file or directory\n"},
      {SetupStatus::CannotOpen, EACCES, true,
       "\nSETUP.FD must be in the current directory, or pointed to by\n"
       "an FD environment variable\nC:\\FD\\SETUP.FD: another process is writing it\n"},
      {SetupStatus::ReadFailed, EIO, false,
       "\nC:\\FD\\SETUP.FD cannot be read: Input/output error\n"},
  };
  for (const Case& c : cases) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    SetupResult r;
    r.status = c.status;
    r.errorNumber = c.error;
    // When locked is set, the message gives the lock as the reason in place of the system's text
    // for the error number.
    r.locked = c.locked;
    std::snprintf(r.fileName, sizeof r.fileName, "%s", "C:\\FD\\SETUP.FD");
    ShowSetupProblem(r, out);
    // The helper closes out as well. A drive hint would go to stderr and so is no part of the text
    // compared.
    EXPECT_EQ(ReadBackAndClose(out), c.text);
  }
}

}  // namespace
