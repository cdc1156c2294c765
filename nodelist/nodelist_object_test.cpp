#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nodelist/allocation.h"
#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/open_fixture.h"

namespace {

using kestrel_test::NodelistDirs;
using kestrel_test::WatchedNode;
using kestrel_test::kClosed;

// Makes the first allocation of each of the given sizes fail, and records every request.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::vector<std::size_t> sizes) : sizes_(std::move(sizes)) {
    fdn::SetAllocationFailure([this](std::size_t size) {
      requested.push_back(size);
      auto found = std::find(sizes_.begin(), sizes_.end(), size);
      if (found == sizes_.end()) return false;
      sizes_.erase(found);
      return true;
    });
  }
  ~FailingAllocations() { fdn::SetAllocationFailure({}); }
  std::vector<std::size_t> requested;

 private:
  std::vector<std::size_t> sizes_;
};

TEST(NodelistObjectTest, DefaultObjectIsClosedAndEmpty) {
  FrontDoorNode node;
  EXPECT_NE(node.IsClosed(), 0);
  EXPECT_STREQ(node.nodelistDir, "");
  EXPECT_STREQ(node.systemDir, "");
  EXPECT_EQ(node.taskNumber, 0);
  EXPECT_EQ(node.GetError(), 0);
  EXPECT_EQ(node.lockSlot, -1);
  EXPECT_EQ(node.CountryCode(), 0);
  EXPECT_NE(node.nodelistRoot, nullptr);
  EXPECT_NE(node.userlistRoot, nullptr);
  EXPECT_NE(node.phoneRoot, nullptr);
  EXPECT_NE(node.recordArea, nullptr);
}

TEST(NodelistObjectTest, SettersNormaliseDirectories) {
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {
      {"C:", "C:"}, {"C:\\FD", "C:\\FD\\"}, {"C:\\FD\\", "C:\\FD\\"},
      // A path written with slashes gets a slash, so its file names are written in one form.
      {"/tmp/x", "/tmp/x/"}, {"/tmp/x/", "/tmp/x/"}, {"C:/FD", "C:/FD/"}, {"/tmp\\x", "/tmp\\x\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    FrontDoorNode node;
    node.SetNodelistDir("D:\\OLD");
    node.SetNodelistDir(c.given);
    EXPECT_STREQ(node.nodelistDir, c.stored) << c.given;
    node.SetSystemDir("D:\\OLD");
    node.SetSystemDir(c.given);
    const char* system = c.given[0] == '\0' ? "D:\\OLD\\" : c.stored;
    EXPECT_STREQ(node.systemDir, system) << "an empty system directory changes nothing";
    FrontDoorNode built(c.given, c.given, kClosed, 0);
    EXPECT_STREQ(built.nodelistDir, c.stored);
    EXPECT_STREQ(built.systemDir, c.stored);
  }
}

TEST(NodelistObjectTest, ADirectoryThatDoesNotFitIsRefusedNotShortened) {
  const std::string fits70(70, 'D');  // 71 with the backslash
  const std::string fits71 = std::string(70, 'D') + "\\";
  const std::string tooLong(71, 'D');  // 72 with the backslash
  FrontDoorNode node;
  node.SetNodelistDir(fits70.c_str());
  EXPECT_EQ(std::string(node.nodelistDir), fits70 + "\\");
  node.SetNodelistDir(fits71.c_str());
  EXPECT_EQ(std::string(node.nodelistDir), fits71);
  node.SetNodelistDir(tooLong.c_str());
  EXPECT_STREQ(node.nodelistDir, "");
  node.SetSystemDir(tooLong.c_str());
  EXPECT_STREQ(node.systemDir, "");
}

TEST(NodelistObjectTest, SetTaskOnlyWhileClosed) {
  FrontDoorNode node;
  node.SetTask(7);
  EXPECT_EQ(node.taskNumber, 7);
}

TEST(NodelistObjectTest, SettersChangeNothingWhileOpen) {
  NodelistDirs dirs;
  FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), 3);
  ASSERT_EQ(node.IsClosed(), 0) << node.GetError();
  const std::string nodelist = node.nodelistDir;
  const std::string system = node.systemDir;
  node.SetNodelistDir("C:\\ELSE");
  node.SetSystemDir("C:\\ELSE");
  node.SetTask(9);
  EXPECT_EQ(node.nodelistDir, nodelist);
  EXPECT_EQ(node.systemDir, system);
  EXPECT_EQ(node.taskNumber, 3);
}

TEST(NodelistObjectTest, SetSystemDirClearsNoLockFile) {
  FrontDoorNode node("", "", kClosed | FrontDoorNode::NoLockFile, 0);
  node.SetSystemDir("");
  EXPECT_NE(node.options & FrontDoorNode::NoLockFile, 0);
  node.SetSystemDir("C:\\FD");
  EXPECT_EQ(node.options & FrontDoorNode::NoLockFile, 0);
}

TEST(NodelistObjectTest, RootPagesSwitchedOffAreNeitherAllocatedNorReported) {
  FailingAllocations watch({});
  WatchedNode node("", "", kClosed | FrontDoorNode::NoNodelistRoot | FrontDoorNode::NoUserlistRoot,
                   0);
  EXPECT_EQ(node.nodelistRoot, nullptr);
  EXPECT_EQ(node.userlistRoot, nullptr);
  EXPECT_NE(node.phoneRoot, nullptr);
  EXPECT_EQ(watch.requested, (std::vector<std::size_t>{fdn::kPhonePageSize, fdn::kNodeRecordSize}));
  EXPECT_TRUE(node.seen.empty());
}

TEST(NodelistObjectTest, AllocationFailuresAtConstruction) {
  struct Case {
    std::size_t size;
    std::int16_t error;
    std::uint16_t bit;  // 0: the record area
  } cases[] = {
      {fdn::kNodelistPageSize, FrontDoorNode::NoMemNodelistRoot, FrontDoorNode::NoNodelistRoot},
      {fdn::kUserlistPageSize, FrontDoorNode::NoMemUserlistRoot, FrontDoorNode::NoUserlistRoot},
      {fdn::kPhonePageSize, FrontDoorNode::NoMemPhoneRoot, FrontDoorNode::NoPhoneRoot},
      {fdn::kNodeRecordSize, FrontDoorNode::NoMemRecord, 0},
  };
  NodelistDirs dirs;
  for (const Case& c : cases) {
    FailingAllocations failing({c.size});
    FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), 0);
    EXPECT_EQ(node.GetError(), c.error) << c.size;
    if (c.bit != 0) {
      EXPECT_NE(node.options & c.bit, 0) << c.size;
      EXPECT_EQ(node.IsClosed(), 0) << "a missing root page only costs speed";
      continue;
    }
    EXPECT_NE(node.IsClosed(), 0) << "without a record area the object stays closed";
    EXPECT_EQ(node.lockSlot, -1);
    EXPECT_EQ(node.Open(), 0) << "and refuses to open";
    EXPECT_EQ(node.GetError(), FrontDoorNode::NoMemRecord);
    EXPECT_NE(node.IsClosed(), 0);
    EXPECT_TRUE(dirs.SystemFiles().empty()) << "no lock file was taken";
  }
}

TEST(NodelistObjectTest, ClearErrorResetsTheLastCode) {
  FrontDoorNode node;
  EXPECT_EQ(node.OnError(FrontDoorNode::BadRecord), FrontDoorNode::BadRecord);
  EXPECT_EQ(node.GetError(), FrontDoorNode::BadRecord);
  node.Close();
  EXPECT_EQ(node.GetError(), FrontDoorNode::BadRecord) << "a close keeps the code";
  node.ClearError();
  EXPECT_EQ(node.GetError(), 0);
}

TEST(NodelistObjectTest, UnprefixTextWorksInPlace) {
  struct Case {
    std::vector<std::uint8_t> text;
    std::vector<std::uint8_t> after;
  } cases[] = {
      {{0, 'x', 'y'}, {0, 'x', 'y'}},
      {{3, 'a', 'b', 'c'}, {'a', 'b', 'c', 0}},
      {{1, 'a', 'b', 'c'}, {'a', 0, 'b', 'c'}},
  };
  for (Case& c : cases) {
    FrontDoorNode::UnprefixText(c.text.data());
    EXPECT_EQ(c.text, c.after);
  }
  std::vector<std::uint8_t> longest(256, 'z');
  longest[0] = 255;
  FrontDoorNode::UnprefixText(longest.data());
  EXPECT_EQ(longest[254], 'z');
  EXPECT_EQ(longest[255], 0);
}

TEST(NodelistObjectTest, ResetRecordEmptiesTheCurrentRecord) {
  FrontDoorNode node;
  std::memset(node.recordArea, 0x5A, fdn::kNodeRecordSize);
  std::strcpy(node.lineArea, "line");
  node.currentRef = 0x01000005;
  node.currentSpeed = 9600;
  node.ResetRecord();
  EXPECT_EQ(node.currentRef, 0u);
  EXPECT_STREQ(node.lineArea, "");
  EXPECT_EQ(node.currentSpeed, 0);
  for (std::size_t text :
       {fdn::kRecordSystemName, fdn::kRecordPhone, fdn::kRecordLocation, fdn::kRecordSysopName}) {
    EXPECT_EQ(node.recordArea[text], 0) << text;
  }
  for (std::size_t word : {5, 7, 9, 11, 17}) EXPECT_EQ(fdn::GetLE16(node.recordArea + word), 0);
  EXPECT_EQ(fdn::GetLE32(node.recordArea + 0), 0u);
  EXPECT_EQ(fdn::GetLE32(node.recordArea + fdn::kRecordModemFlags), 0u);
  EXPECT_EQ(node.recordArea[fdn::kRecordSpeedCode], 0);
  EXPECT_EQ(node.recordArea[4], 0x5A) << "bytes the record does not clear stay";
}

TEST(NodelistObjectTest, CountryCodeIsTheSecondWordOfTheDialBlock) {
  FrontDoorNode node;
  fdn::PutLE16(node.dialInfo + 2, 49);
  EXPECT_EQ(node.CountryCode(), 49);
}

// Sees the hooks that open and close call, in order.
class HookedNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  void OnOpen() override { calls.push_back("open"); }
  void OnClose() override { calls.push_back("close"); }
  std::vector<std::string> calls;
};

TEST(NodelistObjectTest, OpenAndCloseCallTheirHooksFirst) {
  NodelistDirs dirs;
  HookedNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0);
  ASSERT_EQ(node.Open(), 1);
  node.Close();
  node.Close();
  EXPECT_EQ(node.calls, (std::vector<std::string>{"open", "close", "close"}));
}

TEST(NodelistObjectTest, DestroyingAClosedObjectDeletesNoLockFile) {
  NodelistDirs dirs;
  dirs.Touch("FDNODE0.BSY");
  { FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0); }
  EXPECT_EQ(dirs.SystemFiles(), (std::vector<std::string>{"FDNODE0.BSY"}));
}

}  // namespace
