/*
 * Runs FrontDoorNode on real files in temporary directories to pin how it claims, keeps and gives
 * up its lock file, and how CompilerBusy closes and reopens the nodelist. A lock file's name joins
 * FDNODE, the slot in hexadecimal and a suffix for the task; Open claims the first free slot, and
 * Close or ReleaseLockFile gives it back. The tests play other tasks by placing files in the
 * system directory, then compare its listing with lockSlot and the error state. One test starts
 * eight processes that run the disabled child test at the same time, so that claims compete for
 * real.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <kestrel/nodelist/nodelist.h>
#include "test_support/files.h"
#include "test_support/open_fixture.h"
#include "writer/nodelist_writer.h"

namespace {

using kestrel_test::NodelistDirs;
using kestrel_test::kClosed;

// Expected lists are built by appending the new lock file, which can break the order: "FDNODE0.3"
// added after "FDNODE0.BSY" belongs before it, since '3' sorts before 'B'.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Task 0 has the suffix BSY and other tasks their number in decimal. A slot counts as taken only
// under the same suffix, so tasks 0 and 3 can both hold slot 0. With slots 0 to 9 taken, the next
// is 10, written A.
TEST(LockFileTest, TakesTheFirstFreeSlotWithTheTaskSuffix) {
  struct Case {
    std::int16_t task;
    std::vector<std::string> present;  // lock files of other tasks
    std::int16_t slot;
    std::string created;
  } cases[] = {
      {0, {}, 0, "FDNODE0.BSY"},
      {3, {}, 0, "FDNODE0.3"},
      {3, {"FDNODE0.BSY"}, 0, "FDNODE0.3"},    // another task's name
      {0, {"fdnode0.bsy"}, 1, "FDNODE1.BSY"},  // any letter case takes the slot
      {3,
       {"FDNODE0.3", "FDNODE1.3", "FDNODE2.3", "FDNODE3.3", "FDNODE4.3", "FDNODE5.3", "FDNODE6.3",
        "FDNODE7.3", "FDNODE8.3", "FDNODE9.3"},
       10,
       "FDNODEA.3"},
      {1000, {}, 0, "FDNODE0.1000"},
  };
  for (const Case& c : cases) {
    // Each case gets fresh directories, so no lock file carries over from the case before.
    NodelistDirs dirs;
    for (const std::string& name : c.present) dirs.Touch(name);
    FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, c.task);
    ASSERT_EQ(node.Open(), 1) << node.GetError();
    EXPECT_EQ(node.lockSlot, c.slot) << c.created;
    std::vector<std::string> expected = c.present;
    expected.push_back(c.created);
    EXPECT_EQ(dirs.SystemFiles(), Sorted(expected));
    // The host path names the very file made (FDNODEA.3 for the name FDNODEa.3).
    EXPECT_EQ(std::filesystem::path(node.LockFileHostPath()).filename(), c.created);
    // Compares the files themselves and not the spelling of their paths. Both must exist, so this
    // has to come before Close.
    EXPECT_TRUE(std::filesystem::equivalent(node.LockFileHostPath(), dirs.SystemFile(c.created)));
    node.Close();
    EXPECT_EQ(node.lockSlot, -1);
    EXPECT_EQ(node.LockFileHostPath(), "");
    EXPECT_EQ(dirs.SystemFiles(), Sorted(c.present)) << "only its own lock file goes";
  }
}

// The lock file given up before the end of a process: deleted at once, the files left open and
// readable, and a later close deletes nothing, not even a lock file that another task has taken
// in the slot since.
TEST(LockFileTest, AReleasedLockFileIsGoneAndTheFilesStayOpen) {
  NodelistDirs dirs;
  FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0);
  ASSERT_EQ(node.Open(), 1) << node.GetError();
  ASSERT_EQ(dirs.SystemFiles(), std::vector<std::string>{"FDNODE0.BSY"});
  node.ReleaseLockFile();
  EXPECT_TRUE(dirs.SystemFiles().empty());
  EXPECT_EQ(node.LockDeleteError(), 0);
  EXPECT_EQ(node.lockSlot, -1);
  EXPECT_FALSE(node.HoldsLockFile());
  EXPECT_EQ(node.LockFileHostPath(), "");
  EXPECT_EQ(node.IsClosed(), 0);
  EXPECT_NE(node.nodelistIdx.stream, nullptr) << "the files stay open";
  FDNFind find{};
  // The lookup needs the index and a record, which shows that the files are still usable and not
  // merely marked open.
  ASSERT_EQ(node.FindNode(find, 2, 280, 2, 0), 0) << node.GetError();
  EXPECT_STREQ(node.SysopName(find), "Cy Net") << "a record read after the release";
  dirs.Touch("FDNODE0.BSY");  // another task's lock file in the slot given up
  node.Close();
  EXPECT_EQ(dirs.SystemFiles(), std::vector<std::string>{"FDNODE0.BSY"});
}

TEST(LockFileTest, TwoObjectsOfOneProcessTakeTwoSlots) {
  NodelistDirs dirs;
  // These objects open in the constructor and stay open together. The claim belongs to an object,
  // not to the process, so the second must find slot 0 taken.
  FrontDoorNode first(dirs.nodelist().c_str(), dirs.system().c_str(), 0);
  FrontDoorNode second(dirs.nodelist().c_str(), dirs.system().c_str(), 0);
  EXPECT_EQ(first.lockSlot, 0);
  EXPECT_EQ(second.lockSlot, 1);
  EXPECT_EQ(dirs.SystemFiles(), (std::vector<std::string>{"FDNODE0.BSY", "FDNODE1.BSY"}));
  first.Close();
  // Closing twice must be harmless: the second call has no slot left and may not touch the file of
  // the other object.
  first.Close();
  EXPECT_EQ(dirs.SystemFiles(), (std::vector<std::string>{"FDNODE1.BSY"}));
}

TEST(LockFileTest, WithAllSlotsTakenTheOpenGoesOnWithoutALockFile) {
  NodelistDirs dirs;
  char name[16];
  // Slots run from 0 to 255. The longest name, FDNODEFF.BSY, has 12 characters and fits the buffer
  // with its terminator.
  for (int slot = 0; slot < 256; ++slot) {
    std::snprintf(name, sizeof name, "FDNODE%X.BSY", slot);
    dirs.Touch(name);
  }
  FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0);
  // Open reports success although GetError is set: having no slot is a warning, and the nodelist
  // can be read without a lock file. A caller who needs the lock must check for it separately.
  EXPECT_EQ(node.Open(), 1);
  EXPECT_EQ(node.GetError(), FrontDoorNode::NoLockSlot);
  EXPECT_EQ(node.lockSlot, -1);
  node.Close();
  EXPECT_EQ(dirs.SystemFiles().size(), 256u) << "none of the other tasks' files is deleted";
}

TEST(LockFileTest, ASlotWhoseFileCouldNotBeMadeIsHeldButNeverDeleted) {
  NodelistDirs dirs;
  const std::string missing = dirs.SystemFile("later");  // not there yet: the create fails
  FrontDoorNode node(dirs.nodelist().c_str(), missing.c_str(), kClosed, 0);
  ASSERT_EQ(node.Open(), 1);
  // A slot number alone does not prove that a lock file exists; the empty host path below is what
  // shows that none was made.
  EXPECT_EQ(node.lockSlot, 0);
  EXPECT_EQ(node.GetError(), 0) << "a failed creation is not reported";
  EXPECT_EQ(node.LockFileHostPath(), "") << "no file was made";

  // Another task makes the directory and takes slot 0 properly; our close must leave it alone.
  std::filesystem::create_directories(missing);
  std::ofstream(missing + "/FDNODE0.BSY").flush();
  // The slot is still 0 and a file of that name now exists, so Close must go by whether this
  // object made the file, not by the slot number.
  node.Close();
  EXPECT_EQ(node.lockSlot, -1);
  EXPECT_TRUE(std::filesystem::exists(missing + "/FDNODE0.BSY"));
}

TEST(LockFileTest, ASystemDirectoryThatDoesNotFitTakesNoLockFile) {
  NodelistDirs dirs;
  // The added name of 72 characters alone fills the program's 72-byte path field, so the whole
  // path cannot fit. The open still succeeds, with NoSystemDir as its warning.
  const std::string tooLong = dirs.system() + "/" + std::string(72, 's');
  FrontDoorNode node(dirs.nodelist().c_str(), tooLong.c_str(), kClosed, 0);
  EXPECT_EQ(node.Open(), 1);
  EXPECT_EQ(node.GetError(), FrontDoorNode::NoSystemDir);
  EXPECT_EQ(node.lockSlot, -1);
}

// Second process of the slot race: opens the nodelist of KESTREL_NL with the system directory
// KESTREL_SYS, writes its slot to KESTREL_OUT/<KESTREL_ID>, and holds the nodelist open until
// KESTREL_COUNT such files exist, so that every process holds its slot while the others take
// theirs.
TEST(LockChild, DISABLED_HoldSlot) {
  // The DISABLED_ prefix keeps this test out of ordinary runs, where these variables are not set
  // and getenv would return null.
  const std::string out = std::getenv("KESTREL_OUT");
  const int count = std::atoi(std::getenv("KESTREL_COUNT"));
  FrontDoorNode node(std::getenv("KESTREL_NL"), std::getenv("KESTREL_SYS"), 0);
  ASSERT_EQ(node.IsClosed(), 0) << node.GetError();
  const std::string mine = out + "/" + std::getenv("KESTREL_ID");
  // The slot is written under a temporary name and then renamed, so a file that the other
  // processes count is already complete.
  fdtest::WriteFile(mine + ".tmp", std::to_string(node.lockSlot));
  std::filesystem::rename(mine + ".tmp", mine);
  // At most 2000 waits of 10 ms, about 20 seconds, so a process whose partners never arrive still
  // ends.
  for (int i = 0; i < 2000; ++i) {
    int ready = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
      if (entry.path().extension() != ".tmp") ++ready;
    }
    if (ready >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(LockFileTest, ProcessesOpeningAtOnceTakeDistinctSlotsAndDeleteThem) {
  constexpr int kProcesses = 8;
  NodelistDirs dirs;
  // The slot reports go to a directory of their own, so they do not show up among the lock files
  // checked at the end.
  kestrel_test::TempDir out;
  std::vector<std::vector<std::pair<std::string, std::string>>> envs;
  for (int i = 0; i < kProcesses; ++i) {
    envs.push_back({{"KESTREL_NL", dirs.nodelist()},
                    {"KESTREL_SYS", dirs.system()},
                    {"KESTREL_OUT", out.path()},
                    {"KESTREL_ID", std::to_string(i)},
                    {"KESTREL_COUNT", std::to_string(kProcesses)}});
  }
  EXPECT_EQ(kestrel_test::RunSelfTogether("LockChild.DISABLED_HoldSlot", envs), 0);
  std::set<int> slots;
  for (int i = 0; i < kProcesses; ++i) {
    const std::vector<std::uint8_t> text = kestrel_test::ReadFile(out / std::to_string(i));
    slots.insert(std::atoi(std::string(text.begin(), text.end()).c_str()));
  }
  // Eight distinct values with lowest 0 and highest 7 can only be 0 to 7 without a gap, so no slot
  // was shared and none skipped.
  EXPECT_EQ(slots.size(), static_cast<std::size_t>(kProcesses));
  EXPECT_EQ(*slots.begin(), 0);
  EXPECT_EQ(*slots.rbegin(), kProcesses - 1);
  EXPECT_TRUE(dirs.SystemFiles().empty()) << "every process deleted its lock file";
}

// --- The busy test -------------------------------------------------------------------------

TEST(CompilerBusyTest, LooksForTheBusyAndFreezeFilesInAnyLetterCase) {
  // Each object starts closed, so two answers are possible: 0 when busy, and 3 when not busy, in
  // which case the nodelist has been opened. A freeze file for another task does not count, nor
  // does a lock file of another task.
  struct Case {
    std::vector<std::string> files;
    std::int16_t task;
    bool busy;
  } cases[] = {
      {{}, 0, false},
      {{"FDNC.NOW"}, 0, true},
      {{"fdnc.now"}, 0, true},
      {{"FDNLFREZ.ALL"}, 3, true},
      {{"FdNlFrEz.aLl"}, 3, true},
      {{"FDNLFREZ.3"}, 3, true},
      {{"fdnlfrez.0"}, 0, true},  // task 0 looks for FDNLFREZ.0, not .BSY
      {{"FDNLFREZ.4"}, 3, false},
      {{"FDNLFREZ.BSY"}, 0, false},
      {{"FDNODE0.BSY", "FDNC.NEW"}, 0, false},
  };
  for (const Case& c : cases) {
    NodelistDirs dirs;
    for (const std::string& name : c.files) dirs.Touch(name);
    FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, c.task);
    EXPECT_EQ(node.CompilerBusy(), c.busy ? 0 : 3) << (c.files.empty() ? "" : c.files[0]);
  }
}

TEST(CompilerBusyTest, ADirectoryOfTheNameDoesNotCount) {
  NodelistDirs dirs;
  std::filesystem::create_directories(dirs.SystemFile("FDNC.NOW"));
  FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0);
  EXPECT_EQ(node.CompilerBusy(), 3);
}

// Takes one object through all five answers. Each step relies on the open or closed state that the
// previous one left, so their order matters.
TEST(CompilerBusyTest, ReleasesAndRetakesTheNodelist) {
  NodelistDirs dirs;
  FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), 0);
  ASSERT_EQ(node.IsClosed(), 0);
  EXPECT_EQ(node.CompilerBusy(), 1) << "not busy, open: nothing to do";

  dirs.Touch("FDNLFREZ.ALL");
  EXPECT_EQ(node.CompilerBusy(), 2) << "busy, open: closed";
  EXPECT_NE(node.IsClosed(), 0);
  // The lock file went with the close, leaving only the freeze file.
  EXPECT_EQ(dirs.SystemFiles(), (std::vector<std::string>{"FDNLFREZ.ALL"}));
  EXPECT_EQ(node.CompilerBusy(), 0) << "busy, closed: nothing to do";
  EXPECT_NE(node.IsClosed(), 0);

  std::filesystem::remove(dirs.SystemFile("FDNLFREZ.ALL"));
  EXPECT_EQ(node.CompilerBusy(), 3) << "not busy, closed: opened";
  EXPECT_EQ(node.IsClosed(), 0);

  // Closed first, so that the next call has to open the nodelist again and runs into the missing
  // index.
  node.Close();
  dirs.Remove("NODELIST.FDX");
  EXPECT_EQ(node.CompilerBusy(), 4) << "not busy, closed, the open fails";
  EXPECT_EQ(node.GetError(), FrontDoorNode::NodelistIdxOpenFailed);
}

TEST(CompilerBusyTest, ASystemDirectoryThatDoesNotFitCountsAsBusy) {
  NodelistDirs dirs;
  const std::string tooLong = dirs.system() + "/" + std::string(72, 's');
  FrontDoorNode node(dirs.nodelist().c_str(), tooLong.c_str(), kClosed, 0);
  // A directory that cannot be checked is treated as busy, so the nodelist stays closed. Open
  // called directly is less strict and goes on without a lock file.
  EXPECT_EQ(node.CompilerBusy(), 0);
  EXPECT_NE(node.IsClosed(), 0);
}

}  // namespace

namespace {

// A lock file that the close cannot delete keeps the reason for the caller to tell; the next
// open forgets it.
TEST(LockFileTest, AFailedDeletionIsKeptUntilTheNextOpen) {
  NodelistDirs dirs;
  FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0);
  ASSERT_EQ(node.Open(), 1) << node.GetError();
  const std::filesystem::path lock = std::filesystem::path(dirs.system()) / "FDNODE0.BSY";
  // The lock file is replaced by a directory of the same name, which makes the deletion fail in
  // the same way on every run.
  std::filesystem::remove(lock);
  std::filesystem::create_directories(lock / "x");  // a directory is never deleted as a file
  node.Close();
  EXPECT_EQ(node.LockDeleteError(), EISDIR);
  // Clears the name, so that the next open can make its lock file in slot 0 again.
  std::filesystem::remove_all(lock);
  ASSERT_EQ(node.Open(), 1);
  EXPECT_EQ(node.LockDeleteError(), 0);
  node.Close();
  EXPECT_EQ(node.LockDeleteError(), 0);
  EXPECT_TRUE(dirs.SystemFiles().empty());
}

}  // namespace
