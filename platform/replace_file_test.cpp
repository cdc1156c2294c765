#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using kestrel_test::ScopedEnv;
using kestrel_test::ScratchDirectory;

class ReplaceFileTest : public ::testing::Test {
 protected:
  bool Exists(const std::string& relative) const {
    return fs::exists(fs::symlink_status(dir_ / relative));
  }
  static void Write(FileReplacement& replacement, const char* text) {
    ASSERT_NE(replacement.stream(), nullptr);
    std::fputs(text, replacement.stream());
  }
  ScratchDirectory dir_;
  ScopedEnv drive_{"KESTREL_DRIVE_C", dir_.path()};
};

// Until the commit the path holds the old contents and the temporary file the new ones; the
// commit puts them in place with the old permission bits and leaves no temporary file.
TEST_F(ReplaceFileTest, CommitPutsTheNewContentsInPlace) {
  dir_.Write("gate/USERS.TXT", "old list\n");
  fs::permissions(dir_ / "gate/USERS.TXT", fs::perms(0604));
  FileReplacement replacement;
  ASSERT_EQ(replacement.Begin("C:\\GATE\\users.txt"), 0);
  EXPECT_FALSE(replacement.direct());
  // Windows names it beside the path as written; POSIX systems beside the name found.
  const std::string temporary = kestrel_test::OnWindows()
                                    ? dir_.path() + "\\GATE\\.users.txt.kestrel-new"
                                    : dir_.path() + "/gate/.USERS.TXT.kestrel-new";
  EXPECT_EQ(std::string(replacement.temporaryPath()), temporary);
  Write(replacement, "new list\n");
  std::fflush(replacement.stream());
  EXPECT_EQ(dir_.Read("gate/USERS.TXT"), "old list\n");
  EXPECT_EQ(replacement.Commit(), 0);
  EXPECT_EQ(dir_.Read("gate/USERS.TXT"), "new list\n");
  if (!kestrel_test::OnWindows()) {  // Windows keeps no permission bits
    EXPECT_EQ(fs::status(dir_ / "gate/USERS.TXT").permissions(), fs::perms(0604));
  }
  EXPECT_FALSE(Exists("gate/.USERS.TXT.kestrel-new"));
  EXPECT_EQ(replacement.stream(), nullptr);
  EXPECT_EQ(replacement.Commit(), 0);  // nothing begun
}

// Abandoning, explicitly or by destruction, keeps the old file and an absent file absent.
TEST_F(ReplaceFileTest, AbandonKeepsWhatThePathHeld) {
  dir_.Write("OLD.TXT", "old\n");
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.Begin("C:\\OLD.TXT"), 0);
    Write(replacement, "partial");
    replacement.Abandon();
    EXPECT_EQ(replacement.stream(), nullptr);
  }
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.Begin("C:\\NEW.TXT"), 0);
    Write(replacement, "partial");
  }
  EXPECT_EQ(dir_.Read("OLD.TXT"), "old\n");
  EXPECT_FALSE(Exists("NEW.TXT"));
  EXPECT_FALSE(Exists(".OLD.TXT.kestrel-new"));
  EXPECT_FALSE(Exists(".NEW.TXT.kestrel-new"));
}

// One writer at a time: the lock is per open, so a second replacement in the same process is
// refused just as another process's would be. Once the first is done, the next one begins.
TEST_F(ReplaceFileTest, ASecondWriterOfTheSameFileIsRefused) {
  dir_.Write("USERS.TXT", "old\n");
  FileReplacement first;
  ASSERT_EQ(first.Begin("C:\\USERS.TXT"), 0);
  Write(first, "first\n");
  FileReplacement second;
  errno = 0;
  EXPECT_EQ(second.Begin("C:\\users.txt"), EBUSY);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(second.stream(), nullptr);
  ASSERT_EQ(first.Commit(), 0);
  EXPECT_EQ(dir_.Read("USERS.TXT"), "first\n");
  ASSERT_EQ(second.Begin("C:\\USERS.TXT"), 0);
  Write(second, "second\n");
  ASSERT_EQ(second.Commit(), 0);
  EXPECT_EQ(dir_.Read("USERS.TXT"), "second\n");
}

// A temporary file that nobody holds (left by a killed process) is taken over and emptied.
TEST_F(ReplaceFileTest, AStaleTemporaryFileIsTakenOver) {
  dir_.Write("USERS.TXT", "old\n");
  dir_.Write(".USERS.TXT.kestrel-new", "half a list from a killed run, longer than the new one");
  FileReplacement replacement;
  ASSERT_EQ(replacement.Begin("C:\\USERS.TXT"), 0);
  Write(replacement, "new\n");
  ASSERT_EQ(replacement.Commit(), 0);
  EXPECT_EQ(dir_.Read("USERS.TXT"), "new\n");
  EXPECT_FALSE(Exists(".USERS.TXT.kestrel-new"));
}

// What is no regular file is written directly; a name too long for a temporary one is refused.
TEST_F(ReplaceFileTest, DevicesDirectlyAndOverlongNamesRefused) {
  FileReplacement device;
  ASSERT_EQ(device.Begin(kestrel_test::OnWindows() ? "NUL" : "/dev/null"), 0);
  EXPECT_TRUE(device.direct());
  EXPECT_STREQ(device.temporaryPath(), "");
  Write(device, "gone\n");
  EXPECT_EQ(device.Commit(), 0);

  if (!kestrel_test::OnWindows()) {  // Windows has no full device
    FileReplacement full;
    ASSERT_EQ(full.Begin("/dev/full"), 0);
    Write(full, "no room\n");
    EXPECT_EQ(full.Commit(), ENOSPC);
  }

  FileReplacement overlong;
  EXPECT_EQ(overlong.Begin(("C:\\" + std::string(250, 'u')).c_str()), ENAMETOOLONG);
  EXPECT_EQ(overlong.Begin("C:\\NO\\SUCH\\DIR.TXT"), ENOENT);
}

}  // namespace
}  // namespace platform
