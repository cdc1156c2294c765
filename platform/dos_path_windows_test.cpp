// DOS paths on Windows: native paths as written, a drive mapped only by its variable, and the
// length limits of the system.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

using kestrel_test::ScopedEnv;
using kestrel_test::ScratchDirectory;

class DosPathWindowsTest : public ::testing::Test {
 protected:
  std::string Resolve(const char* dosPath) {
    std::string host;
    EXPECT_EQ(ResolvePath(dosPath, host), 0) << dosPath;
    return host;
  }
  ScratchDirectory dir_;
  ScopedEnv driveC_{"KESTREL_DRIVE_C", std::nullopt};
  ScopedEnv driveD_{"KESTREL_DRIVE_D", dir_.path()};
  ScopedEnv driveF_{"KESTREL_DRIVE_F", dir_.path() + "\\fd\\"};
  ScopedEnv driveQ_{"KESTREL_DRIVE_Q", std::nullopt};
};

TEST_F(DosPathWindowsTest, NativePathsAsWrittenAndMappedDrives) {
  const std::string root = dir_.path();
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\FD\\NODELIST\\NODELIST.FDX", "C:\\FD\\NODELIST\\NODELIST.FDX"},
      {"c:/fd/setup.fd", "c:/fd/setup.fd"},
      {"FD\\SETUP.FD", "FD\\SETUP.FD"},
      {"\\FD\\SETUP.FD", "\\FD\\SETUP.FD"},
      {"D:\\NODELIST\\NODELIST.FDX", root + "\\NODELIST\\NODELIST.FDX"},
      {"d:/NODELIST/", root + "\\NODELIST/"},
      {"D:NODELIST.FDX", root + "\\NODELIST.FDX"},
      {"D:", root + "\\"},
      // A drive variable ending with a separator gives no doubled one.
      {"F:\\SETUP.FD", root + "\\fd\\SETUP.FD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.dos), c.host) << c.dos;
}

TEST_F(DosPathWindowsTest, NativePathsReachFilesInAnyLetterCase) {
  dir_.Write("fd/setup.fd", "setup");
  std::string upper = dir_.path() + "\\FD\\SETUP.FD";
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  EXPECT_TRUE(IsPlainFile(upper.c_str())) << upper;
  std::FILE* file = OpenShared(upper.c_str(), "rb", Share::DenyWrite);
  ASSERT_NE(file, nullptr) << upper;
  std::fclose(file);
}

// A drive of this system is no unmapped drive; a letter with neither a variable nor a drive of
// that letter is named, as on POSIX systems.
TEST_F(DosPathWindowsTest, OnlyDrivesThatExistNowhereAreNamed) {
  struct Case {
    const char* dos;
    char drive;
  } cases[] = {
      {"C:\\FD", 0}, {"Q:\\FD", 'Q'}, {"q:", 'Q'}, {"D:\\X", 0}, {"\\FD", 0}, {"FD", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UnmappedDrive(c.dos), c.drive) << c.dos;
  EXPECT_EQ(UnmappedDrive(nullptr), 0);
  std::string host;
  EXPECT_EQ(ResolvePath("", host), ENOENT);
  EXPECT_EQ(ResolvePath(nullptr, host), ENOENT);
  errno = 0;
  EXPECT_EQ(OpenShared("Q:\\FD\\SETUP.FD", "rb", Share::DenyWrite), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(DosPathWindowsTest, OverlongPathsAreRefusedNotShortened) {
  std::string host = "unchanged";
  errno = 0;
  EXPECT_EQ(ResolvePath(("C:\\" + std::string(256, 'N')).c_str(), host), ENAMETOOLONG);
  EXPECT_EQ(errno, ENAMETOOLONG);
  std::string deep = "C:";
  while (deep.size() < 260) deep += "\\DIRECTORY";  // MAX_PATH
  EXPECT_EQ(ResolvePath(deep.c_str(), host), ENAMETOOLONG);
  // The drive's directory counts towards the limit as well.
  std::string nearLimit = dir_.path();
  while (nearLimit.size() < 250) nearLimit += "\\D";
  ScopedEnv driveG{"KESTREL_DRIVE_G", nearLimit};
  EXPECT_EQ(ResolvePath("G:\\NODELIST.FDX", host), ENAMETOOLONG);
  EXPECT_EQ(host, "unchanged") << "a refused path leaves the output alone";
  EXPECT_EQ(ResolvePath("G:\\X", host), 0);
}

}  // namespace
}  // namespace platform
