#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/directory_search.h"
#include "platform/platform.h"
#include "test_support/platform_helpers.h"

namespace platform {
namespace {

using kestrel_test::HelperProcess;
using kestrel_test::ScopedEnv;
using kestrel_test::ScratchDirectory;

class FilesTest : public ::testing::Test {
 protected:
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(dir_ / relative));
  }
  ScratchDirectory dir_;
  ScopedEnv drive_{"KESTREL_DRIVE_C", dir_.path()};
};

TEST_F(FilesTest, ExclusiveCreateMakesAnUpperCaseName) {
  dir_.MakeDirectory("fd");
  EXPECT_EQ(CreateExclusive("C:\\FD\\fdnode0.bsy"), 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "fd"))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"FDNODE0.BSY"});
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "fd/FDNODE0.BSY"));
  errno = 0;
  EXPECT_EQ(CreateExclusive("c:/fd/FDNODE0.BSY"), EEXIST);
  EXPECT_EQ(errno, EEXIST);
}

TEST_F(FilesTest, ExclusiveCreateCountsEveryCaseVariantAsTaken) {
  const char* variants[] = {"fdnodea.3", "FdNodeA.3", "FDNODEA.3"};
  for (const char* variant : variants) {
    ScratchDirectory dir;
    ScopedEnv drive{"KESTREL_DRIVE_C", dir.path()};
    dir.Write(std::string("Semaphore/") + variant);
    EXPECT_EQ(CreateExclusive("C:\\SEMAPHORE\\FDNODEA.3"), EEXIST) << variant;
    EXPECT_EQ(CreateExclusive("C:\\SEMAPHORE\\FDNODEB.3"), 0) << variant;
  }
}

TEST_F(FilesTest, ExclusiveCreateRefusals) {
  dir_.MakeDirectory("fd");
  ScopedEnv unmapped{"KESTREL_DRIVE_Q", std::nullopt};
  struct Case {
    const char* path;
    int error;
  } cases[] = {
      {"C:\\NONE\\FDNODE0.BSY", ENOENT},
      {"Q:\\FDNODE0.BSY", ENOENT},
      {"C:\\FD\\", EINVAL},
      {"C:\\FD\\..", EINVAL},
      {"C:\\FD", EEXIST},  // a directory of that name takes it too
  };
  for (const Case& c : cases) EXPECT_EQ(CreateExclusive(c.path), c.error) << c.path;
}

// The busy look's search of a directory serving the lock file's create there: every case variant
// present at the search takes its name, the exact name made since still does (the create stays
// exclusive), a directory not searched is searched by the create itself, and the directory
// reached under another spelling is served as well.
TEST_F(FilesTest, ASharedSearchServesTheCreateInTheDirectorySearched) {
  for (const char* spelled : {"C:\\Sys\\", "C:\\SYS\\"}) {
    ScratchDirectory fresh;
    ScopedEnv drive{"KESTREL_DRIVE_C", fresh.path()};
    fresh.Write("Sys/fdnode0.bsy");
    fresh.Write("Other/FdNode0.Bsy");
    const std::string sys = spelled;
    const SharedDirectorySearch search;
    EXPECT_EQ(FirstPlainFile({sys + "FDNC.NOW", sys + "FDNLFREZ.ALL"}), -1) << spelled;
    EXPECT_EQ(CreateExclusive((sys + "FDNODE0.BSY").c_str()), EEXIST) << spelled;
    std::string created;
    EXPECT_EQ(CreateExclusive((sys + "FDNODE1.BSY").c_str(), &created), 0) << spelled;
    EXPECT_EQ(std::filesystem::path(created).filename(), "FDNODE1.BSY") << created;
    EXPECT_TRUE(std::filesystem::equivalent(created, fresh / "Sys/FDNODE1.BSY")) << created;
    EXPECT_EQ(CreateExclusive((sys + "FDNODE1.BSY").c_str()), EEXIST) << spelled;
    EXPECT_EQ(CreateExclusive("C:\\OTHER\\FDNODE0.BSY"), EEXIST) << spelled;
    EXPECT_EQ(CreateExclusive("C:\\OTHER\\FDNODE1.BSY"), 0) << spelled;
  }
}

// Once the shared search's scope has ended, a create searches for itself again: a variant made
// after the search is seen.
TEST_F(FilesTest, AfterTheSharedSearchTheCreateSearchesAgain) {
  dir_.MakeDirectory("sys");
  {
    const SharedDirectorySearch search;
    EXPECT_EQ(FirstPlainFile({"C:\\SYS\\FDNC.NOW"}), -1);
  }
  dir_.Write("sys/fdnode0.bsy");
  EXPECT_EQ(CreateExclusive("C:\\SYS\\FDNODE0.BSY"), EEXIST);
}

TEST_F(FilesTest, RacingProcessesTakeOneNameOnce) {
  constexpr int kProcesses = 8;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = "C:\\FDNODE" + std::to_string(round) + ".BSY";
    std::vector<std::unique_ptr<HelperProcess>> racers;
    for (int i = 0; i < kProcesses; ++i) {
      racers.push_back(std::make_unique<HelperProcess>(std::vector<std::string>{"create", name}));
      ASSERT_TRUE(racers.back()->started());
      ASSERT_EQ(racers.back()->ReadLine(), "ready");
    }
    for (auto& racer : racers) racer->WriteLine("go");
    int winners = 0;
    for (auto& racer : racers) {
      const std::string result = racer->ReadLine();
      if (result == "0")
        ++winners;
      else
        EXPECT_EQ(result, std::to_string(EEXIST));
    }
    EXPECT_EQ(winners, 1) << name;
  }
}

TEST_F(FilesTest, DeleteFindsTheFileInAnyCase) {
  dir_.Write("fd/fdnode0.bsy");
  EXPECT_EQ(DeleteFile("C:\\FD\\FDNODE0.BSY"), 0);
  EXPECT_FALSE(Exists("fd/fdnode0.bsy"));
  errno = 0;
  EXPECT_EQ(DeleteFile("C:\\FD\\FDNODE0.BSY"), ENOENT);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(DeleteFile("C:\\FD"), EISDIR);  // deletes files, never directories
  EXPECT_TRUE(Exists("fd"));
}

TEST_F(FilesTest, PlainFileTestCountsRegularFilesOnly) {
  dir_.Write("fd/FDNC.NOW");
  dir_.MakeDirectory("fd/FDNLFREZ.ALL");
  struct Case {
    const char* path;
    bool plain;
  } cases[] = {
      {"C:\\FD\\FDNC.NOW", true},      {"C:\\fd\\fdnc.now", true},
      {"C:\\FD\\LINK.NOW", true},      {"C:\\FD\\FDNLFREZ.ALL", false},
      {"C:\\FD\\DANGLING.NOW", false}, {"C:\\FD\\FDNLFREZ.3", false},
      {"Q:\\FD\\FDNC.NOW", false},     {"C:\\FD", false},
  };
  // Symbolic links are made by POSIX systems only (Wine makes none).
  const bool links = !kestrel_test::OnWindows();
  if (links) {
    std::filesystem::create_symlink(dir_ / "fd/FDNC.NOW", dir_ / "fd/link.now");
    std::filesystem::create_symlink(dir_ / "fd/none", dir_ / "fd/dangling.now");
  }
  ScopedEnv unmapped{"KESTREL_DRIVE_Q", std::nullopt};
  std::vector<std::string> all;
  for (const Case& c : cases) {
    if (!links && std::string(c.path).find("LINK") != std::string::npos) continue;
    EXPECT_EQ(IsPlainFile(c.path), c.plain) << c.path;
    all.push_back(c.path);
  }

  // FirstPlainFile answers as IsPlainFile asked of each in turn, for every tail of the list
  // (a case variant, a directory, a missing name or an unmapped drive in front of the others).
  for (std::size_t from = 0; from < all.size(); ++from) {
    const std::vector<std::string> tail(all.begin() + static_cast<std::ptrdiff_t>(from),
                                        all.end());
    int expected = -1;
    for (std::size_t i = 0; i < tail.size() && expected < 0; ++i) {
      if (IsPlainFile(tail[i].c_str())) expected = static_cast<int>(i);
    }
    EXPECT_EQ(FirstPlainFile(tail), expected) << tail.front();
  }
  EXPECT_EQ(FirstPlainFile({"C:\\FD\\FDNLFREZ.ALL", "C:\\fd\\FdNc.NoW"}), 1);
  EXPECT_EQ(FirstPlainFile({}), -1);
}

}  // namespace
}  // namespace platform
