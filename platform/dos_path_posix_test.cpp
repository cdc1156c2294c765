/*
 * Resolves DOS paths against real files in a scratch directory, which the fixture maps to drive
 * C:, with its fd directory as D:. Components that exist must come back in the spelling on disk
 * and missing ones as written. The host's file system has to tell letter case apart, as ABC, Abc
 * and abc in twins are three files. The last test goes below path resolution and checks the
 * directory read that letter-case matching is built on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_path.h"
#include "platform/platform.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

using kestrel_test::ScopedEnv;
using kestrel_test::ScratchDirectory;

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class DosPathTest : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so the scratch directory is there to write into.
  void SetUp() override {
    dir_.Write("fd/nodelist/nodelist.fdx");
    dir_.Write("fd/SETUP.FD");
    dir_.Write("twins/ABC");
    dir_.Write("twins/Abc");
    dir_.Write("twins/abc");
  }
  std::string Resolve(const char* dosPath) {
    std::string host;
    EXPECT_EQ(ResolvePath(dosPath, host), 0) << dosPath;
    return host;
  }
  // Must stay ahead of the drive variables, whose initial values use its path; members are
  // constructed in the order of their declaration.
  ScratchDirectory dir_;
  ScopedEnv driveC_{"KESTREL_DRIVE_C", dir_.path()};
  ScopedEnv driveD_{"KESTREL_DRIVE_D", dir_.path() + "/fd/"};
  ScopedEnv driveQ_{"KESTREL_DRIVE_Q", std::nullopt};
  ScopedEnv driveE_{"KESTREL_DRIVE_E", ""};
};

TEST_F(DosPathTest, DrivesSeparatorsAndLetterCase) {
  const std::string root = dir_.path();
  // Empty components are dropped, so doubled separators collapse. A separator at the end means
  // there is no last name, and the result then ends with '/'. "C:FD" starts at the drive's
  // directory just as "C:\FD" does, since no current directory is kept for a drive.
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\FD\\NODELIST\\NODELIST.FDX", root + "/fd/nodelist/nodelist.fdx"},
      {"c:/fd/Nodelist/NodeList.Fdx", root + "/fd/nodelist/nodelist.fdx"},
      {"C:/FD\\NODELIST/NODELIST.FDX", root + "/fd/nodelist/nodelist.fdx"},
      {"C:\\\\FD//NODELIST\\", root + "/fd/nodelist/"},
      {"C:FD\\setup.fd", root + "/fd/SETUP.FD"},
      {"C:", root + "/"},
      {"C:\\", root + "/"},
      // A drive variable ending with '/' gives no doubled separator.
      {"d:\\NODELIST\\NODELIST.FDX", root + "/fd/nodelist/nodelist.fdx"},
      // Missing components keep their spelling, also below a missing directory.
      {"C:\\FD\\NEW.TXT", root + "/fd/NEW.TXT"},
      {"C:\\FD\\MISSING\\NODELIST\\X", root + "/fd/MISSING/NODELIST/X"},
      // Exact spelling first, else the first case variant in byte order.
      {"C:\\TWINS\\Abc", root + "/twins/Abc"},
      {"C:\\TWINS\\abc", root + "/twins/abc"},
      {"C:\\TWINS\\aBC", root + "/twins/ABC"},
      {"C:\\FD\\..\\TWINS\\.\\ABC", root + "/fd/../twins/./ABC"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, HostPathsAreMatchedWithoutRegardToCase) {
  const std::string file = dir_.path() + "/fd/nodelist/nodelist.fdx";
  EXPECT_EQ(Resolve(file.c_str()), file);
  // The scratch directory's own path is in capitals too, so matching has to work from the root
  // down, not just below a drive.
  EXPECT_EQ(Resolve(Upper(file).c_str()), file);
  std::string backslashed = Upper(file);
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(Resolve(backslashed.c_str()), file);
}

// A directory matched to another spelling is kept for the next paths in it, until it is no
// longer there under that spelling.
TEST_F(DosPathTest, AMatchedDirectoryIsMatchedAgainWhenItMoves) {
  const std::string root = dir_.path();
  EXPECT_EQ(Resolve("C:\\FD\\NODELIST\\NODELIST.FDX"), root + "/fd/nodelist/nodelist.fdx");
  // OTHER.FDX does not exist and keeps its spelling, while its directory comes from the entry that
  // the line before stored for FD/NODELIST.
  EXPECT_EQ(Resolve("C:\\FD\\NODELIST\\OTHER.FDX"), root + "/fd/nodelist/OTHER.FDX");
  // The stored spelling fd/nodelist no longer exists after this, so the next call must discard it
  // and match each component again, finding NodeList.
  std::filesystem::rename(root + "/fd/nodelist", root + "/fd/NodeList");
  EXPECT_EQ(Resolve("C:\\FD\\NODELIST\\NODELIST.FDX"), root + "/fd/NodeList/nodelist.fdx");
}

TEST_F(DosPathTest, RelativePathsStartAtTheCurrentDirectory) {
  const std::string before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  // A relative path has an empty start directory, so the result gets no "./" in front, and the
  // letter-case search reads "." instead.
  EXPECT_EQ(Resolve("FD\\NODELIST\\NODELIST.FDX"), "fd/nodelist/nodelist.fdx");
  // SETUP.FD lies in fd and not here, so nothing matches and the name stays as written.
  EXPECT_EQ(Resolve("setup.fd"), "setup.fd");
  EXPECT_EQ(Resolve("."), ".");
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow.
  std::filesystem::current_path(before);
}

TEST_F(DosPathTest, UnmappedDrivesFailAndAreNamed) {
  std::string host = "unchanged";
  // Cleared first, so that the check below proves the call stored the error in errno as well as
  // returning it.
  errno = 0;
  EXPECT_EQ(ResolvePath("Q:\\FD\\SETUP.FD", host), ENOENT);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(ResolvePath("e:\\X", host), ENOENT);  // an empty variable maps nothing
  EXPECT_EQ(ResolvePath("", host), ENOENT);
  EXPECT_EQ(ResolvePath(nullptr, host), ENOENT);

  struct Case {
    const char* dos;
    char drive;
  } cases[] = {
      {"Q:\\FD", 'Q'}, {"q:", 'Q'}, {"e:x", 'E'}, {"C:\\FD", 0},
      {"\\FD", 0},     {"FD", 0},   {"1:\\", 0},  {"", 0},
  };
  // The drive is reported in capitals whichever way it was written, and 0 stands both for a mapped
  // drive and for a path without one; a digit before the colon names no drive.
  for (const Case& c : cases) EXPECT_EQ(UnmappedDrive(c.dos), c.drive) << c.dos;
  EXPECT_EQ(UnmappedDrive(nullptr), 0);
}

TEST_F(DosPathTest, OverlongPathsAreRefusedNotShortened) {
  std::string host = "unchanged";
  // Longer than the 255 bytes Linux allows for one name, though the whole path is short.
  const std::string longName(300, 'N');
  EXPECT_EQ(ResolvePath(("C:\\" + longName).c_str(), host), ENAMETOOLONG);

  // Each component is short here, so it is the sum that fails: 410 components of ten characters
  // with their separators make 4100, above the Linux limit of 4096.
  std::string deep = "C:";
  while (deep.size() < 4100) deep += "\\DIRECTORY";
  errno = 0;
  EXPECT_EQ(ResolvePath(deep.c_str(), host), ENAMETOOLONG);
  EXPECT_EQ(errno, ENAMETOOLONG);

  // The drive's directory counts towards the limit as well.
  std::string nearLimit = "/";
  while (nearLimit.size() < 4090) nearLimit += "D/";
  ScopedEnv driveF{"KESTREL_DRIVE_F", dir_.path() + nearLimit};
  EXPECT_EQ(ResolvePath("F:\\X", host), ENAMETOOLONG);
  // The same directories without the scratch path in front still fit: 1 for the root, 4090 for the
  // 2045 components "D/" and 2 for the X make 4093. None of them exists, so the path comes back as
  // written.
  EXPECT_EQ(ResolvePath(("/" + nearLimit + "X").c_str(), host), 0);
}

// A directory read within a directory read, and reads on several threads at once: each lists
// every entry of its directory, whichever block it is read into.
TEST_F(DosPathTest, DirectoryReadsWithinReadsAndOnThreadsListEveryEntry) {
  for (int i = 0; i < 300; ++i) dir_.Write("many/ENTRY" + std::to_string(i) + ".TXT");
  const auto names = [](const std::string& dir) {
    std::set<std::string> found;
    EXPECT_TRUE(detail::ForEachEntry(dir, [&](const char* name, unsigned char) {
      found.insert(name);
      return true;
    }));
    return found;
  };
  const std::set<std::string> many = names(dir_ / "many");
  ASSERT_EQ(many.size(), 302u);  // with . and ..
  std::set<std::string> outer;
  // On Linux the outer read holds the shared block while its callback runs, so the inner read
  // needs a block of its own; sharing one would overwrite the outer entries not yet visited.
  EXPECT_TRUE(detail::ForEachEntry(dir_ / "twins", [&](const char* name, unsigned char) {
    outer.insert(name);
    EXPECT_EQ(names(dir_ / "many"), many);
    return true;
  }));
  EXPECT_EQ(outer, (std::set<std::string>{".", "..", "ABC", "Abc", "abc"}));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // The repeated reads make the threads compete for the shared block, so some reads get it and
      // others may have to allocate.
      for (int k = 0; k < 50; ++k) {
        if (names(dir_ / "many") != many) ++wrong;
      }
    });
  }
  // The threads use names, many and wrong by reference, so all must have ended before the count is
  // read and these variables go away.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace platform
