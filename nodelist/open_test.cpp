/*
 * Checks how a FrontDoorNode opens a nodelist directory: which faults end the open, which are only
 * reported, in what order the steps run and what the object holds afterwards. A typical test
 * starts from a valid temporary directory, applies a Spoil that rewrites or removes one file, and
 * opens an object built with kClosed, so that opening is a separate step. It then compares Open's
 * result, the codes that reached OnError and the public fields. These have to be read together,
 * since a fault can be reported while Open still returns 1. The last test also runs this program
 * as a second process that holds an index file.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/open_fixture.h"
#include "platform/platform.h"
#include "writer/nodelist_writer.h"

namespace {

using kestrel_test::NodelistDirs;
using kestrel_test::WatchedNode;
using kestrel_test::kClosed;

// One leaf holding 2:280/1, with the header fields a test may spoil.
fdtest::NodelistIndex NodeIndex() {
  fdtest::NodelistIndex index;
  index.pages = {{.entries = {{.recordRef = 0x01000000, .address = {2, 280, 1, 0}}}}};
  index.countryCode = 49;
  return index;
}

// One user entry with the same recordRef as the entry in NodeIndex, so a test that replaces only
// USERLIST.FDX keeps the two indexes in step.
fdtest::UserlistIndex UserIndex() {
  fdtest::UserlistIndex index;
  fdtest::UserEntry entry;
  entry.recordRef = 0x01000000;
  entry.nameKey = fdtest::MakeNameKey("Ann Raw");
  index.pages = {{.entries = {entry}}};
  return index;
}

// Holds both a DOM and an INTL entry, each with its own data record, so a test that spoils one
// field leaves the rest of the index well formed.
fdtest::PhoneIndex PhoneIndex() {
  fdtest::PhoneIndex index;
  index.pages = {
      {.entries = {{.dataRecord = 1, .prefix = "DOM"}, {.dataRecord = 2, .prefix = "INTL"}}}};
  return index;
}

using Spoil = std::function<void(const NodelistDirs&)>;

// Builds the index anew at each call, changes it and replaces the whole file. Two Spoils for the
// same file therefore do not add up: the second overwrites the first, and changes meant to act
// together belong in one lambda. The name is captured as a pointer, so it must outlive the Spoil,
// as a string literal does.
template <class Index>
Spoil Write(const char* name, std::function<void(Index&)> change, Index (*make)()) {
  return [=](const NodelistDirs& dirs) {
    Index index = make();
    change(index);
    dirs.Replace(name, fdtest::Encode(index));
  };
}

Spoil Nodes(std::function<void(fdtest::NodelistIndex&)> change) {
  return Write<fdtest::NodelistIndex>("NODELIST.FDX", change, NodeIndex);
}
Spoil Users(std::function<void(fdtest::UserlistIndex&)> change) {
  return Write<fdtest::UserlistIndex>("USERLIST.FDX", change, UserIndex);
}
Spoil Phones(std::function<void(fdtest::PhoneIndex&)> change) {
  return Write<fdtest::PhoneIndex>("PHONE.FDX", change, PhoneIndex);
}
// Deletes nothing until the Spoil is called with a directory, which lets a table of cases be set
// up before any directory exists.
Spoil Missing(const char* name) {
  return [=](const NodelistDirs& dirs) { dirs.Remove(name); };
}

class OpenTest : public ::testing::Test {
 protected:
  // Adds kClosed to whatever options the test asks for, so the constructor does not open and the
  // test can set fields or spoil files before it calls Open. The cast brings the result of the OR,
  // an int, back to the option type.
  std::unique_ptr<WatchedNode> Make(std::uint16_t options = 0, std::int16_t task = 0) {
    return std::make_unique<WatchedNode>(dirs_.nodelist().c_str(), dirs_.system().c_str(),
                                         static_cast<std::uint16_t>(options | kClosed), task);
  }
  NodelistDirs dirs_;
};

TEST_F(OpenTest, OpensAValidNodelistAndHoldsEveryFile) {
  auto node = Make();
  ASSERT_EQ(node->Open(), 1);
  // The streamed message is evaluated only when the check fails, that is when seen has an element,
  // so front() is not called on an empty vector.
  EXPECT_TRUE(node->seen.empty()) << node->seen.front();
  EXPECT_EQ(node->IsClosed(), 0);
  EXPECT_STREQ(node->nodelistExt, "001");
  for (FDNFile* file :
       {&node->nodelistIdx, &node->userlistIdx, &node->phoneIdx, &node->phoneData,
        &node->dataFiles[0], &node->dataFiles[1], &node->dataFiles[2], &node->dataFiles[3]}) {
    EXPECT_EQ(file->isOpen, 1) << file->path;
  }
  // A directory of slashes alone takes a slash before its files, one with a backslash (as a
  // Windows temporary directory has) a backslash.
  const std::string separator =
      dirs_.nodelist().find('\\') == std::string::npos ? "/" : "\\";
  EXPECT_EQ(std::string(node->dataFiles[0].path), dirs_.nodelist() + separator + "NODELIST.001");
  EXPECT_EQ(std::string(node->phoneData.path), dirs_.nodelist() + separator + "PHONE.FDA");
  // Zero means the data file is held open; the tests of missing and on-demand files expect 1 in
  // the same array.
  for (std::int16_t flag : node->notHeldOpen) EXPECT_EQ(flag, 0);
  EXPECT_EQ(node->lockSlot, 0);
  // A page count other than zero is the sign that a root page is in memory. The damaged root tests
  // rely on the opposite, a count of 0.
  EXPECT_NE(node->nodelistRoot[fdn::kPageCount], 0) << "root pages are resident";
  EXPECT_NE(node->userlistRoot[fdn::kPageCount], 0);
  EXPECT_NE(node->phoneRoot[fdn::kPageCount], 0);
  EXPECT_EQ(node->recordLayout, 1);
  EXPECT_EQ(node->CountryCode(), 49);
  EXPECT_NE(node->intlDefault, 0u) << "the phone defaults are looked up";
  EXPECT_NE(node->domDefault, 0u);
  EXPECT_NE(node->intlDefault, node->domDefault);
}

TEST_F(OpenTest, TheConstructorWithDirectoriesOpensAtOnce) {
  // No kClosed here, unlike in the other tests, so the constructor itself performs the open and
  // its outcome has to be read from IsClosed and GetError.
  FrontDoorNode node(dirs_.nodelist().c_str(), dirs_.system().c_str(), 0);
  EXPECT_EQ(node.IsClosed(), 0);
  EXPECT_EQ(node.GetError(), 0);
  EXPECT_EQ(dirs_.SystemFiles(), (std::vector<std::string>{"FDNODE0.BSY"}));
  node.Close();
  EXPECT_TRUE(dirs_.SystemFiles().empty());
}

TEST_F(OpenTest, ReportsEachFailureWithItsCode) {
  // A missing index (1, 2, 14) or a bad index header (26, 27, 28) ends the open with 0. A bad root
  // page (23, 24) or a missing FDNODE.FDA, FDNET.PVT, FDPOINT.PVT or PHONE.FDA (4, 5, 6, 12) is
  // reported and the open still returns 1. The raw nodelist differs from the other data files:
  // without NODELIST.001 the result is 0 with code 18.
  struct Case {
    const char* what;
    Spoil spoil;
    int result;
    std::vector<std::int16_t> seen;
  } cases[] = {
      {"NODELIST.FDX missing", Missing("NODELIST.FDX"), 0, {1}},
      {"USERLIST.FDX missing", Missing("USERLIST.FDX"), 0, {2}},
      {"PHONE.FDX missing", Missing("PHONE.FDX"), 0, {14}},
      {"node page size", Nodes([](auto& i) { i.pageSize = 740; }), 0, {26}},
      {"node revision", Nodes([](auto& i) { i.revision = 1; }), 0, {26}},
      {"node header short", Nodes([](auto& i) { i.truncateTo = 200; }), 0, {26}},
      {"dial block short", Nodes([](auto& i) { i.truncateTo = 300; }), 0, {26}},
      {"extension of four", Nodes([](auto& i) { i.extensionLengthOverride = 4; }), 0, {26}},
      {"extension with separator", Nodes([](auto& i) { i.extension = "\\.."; }), 0, {26}},
      {"user page size", Users([](auto& i) { i.pageSize = 1060; }), 0, {27}},
      {"user header short", Users([](auto& i) { i.truncateTo = 12; }), 0, {27}},
      {"phone page size", Phones([](auto& i) { i.pageSize = 932; }), 0, {28}},
      {"node root empty", Nodes([](auto& i) { i.pages[0].countOverride = 0; }), 1, {23}},
      {"node root too full", Nodes([](auto& i) { i.pages[0].countOverride = 33; }), 1, {23}},
      {"node root number 0", Nodes([](auto& i) { i.rootPage = 0; }), 1, {23}},
      {"node root past the end", Nodes([](auto& i) { i.rootPage = 9; }), 1, {23}},
      {"node root offset overflows", Nodes([](auto& i) { i.rootPage = 0x0FFFFFFF; }), 1, {23}},
      {"node root cut short", Nodes([](auto& i) { i.truncateTo = 741 + 100; }), 1, {23}},
      {"user root empty", Users([](auto& i) { i.pages[0].countOverride = 0; }), 1, {24}},
      {"user root number 0", Users([](auto& i) { i.rootPage = 0; }), 1, {24}},
      {"user root past the end", Users([](auto& i) { i.rootPage = 5; }), 1, {24}},
      {"FDNODE.FDA missing", Missing("FDNODE.FDA"), 1, {4}},
      {"FDNET.PVT missing", Missing("FDNET.PVT"), 1, {5}},
      {"FDPOINT.PVT missing", Missing("FDPOINT.PVT"), 1, {6}},
      {"PHONE.FDA missing", Missing("PHONE.FDA"), 1, {12}},
      {"raw nodelist missing", Missing("NODELIST.001"), 0, {18}},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case keeps the damage of one case out of the next, so the seen
    // list can be compared as a whole and an extra code fails the test.
    NodelistDirs dirs;
    c.spoil(dirs);
    WatchedNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0);
    EXPECT_EQ(node.Open(), c.result) << c.what;
    EXPECT_EQ(node.seen, c.seen) << c.what;
    // The object has to agree with the return value: closed after 0, open after 1, even when a
    // code was reported on the way.
    EXPECT_EQ(node.IsClosed() != 0, c.result == 0) << c.what;
    if (c.result == 0) {
      EXPECT_TRUE(dirs.SystemFiles().empty()) << c.what << ": the lock file goes with the open";
      // The indexes are opened one after another, so a fault in a later one must also close those
      // already open. For example, a bad PHONE.FDX header must not leave NODELIST.FDX open.
      EXPECT_EQ(node.nodelistIdx.isOpen + node.userlistIdx.isOpen + node.phoneIdx.isOpen, 0);
    }
  }
}

// Notes, at every reported code, whether the lock file exists and the open time is still unset.
class OrderNode : public FrontDoorNode {
 public:
  // kClosed matters here: during the base constructor a virtual call would reach the base OnError,
  // and this class would miss the codes. The directory is kept by reference and must outlive the
  // node.
  OrderNode(const NodelistDirs& dirs)
      : FrontDoorNode(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0), dirs_(dirs) {}
  std::int16_t OnError(std::int16_t code) override {
    seen.push_back(code);
    // Both flags can only go from true to false, so a single report made without the lock file, or
    // after the time was set, stays visible at the end.
    locked = locked && std::filesystem::exists(dirs_.SystemFile("FDNODE0.BSY"));
    unstamped = unstamped && openTime == 0;
    return FrontDoorNode::OnError(code);
  }
  std::vector<std::int16_t> seen;
  bool locked = true;
  bool unstamped = true;

 private:
  const NodelistDirs& dirs_;
};

TEST_F(OpenTest, RunsItsStepsInOrderWithTheLockFirstAndTheStampLast) {
  // Both changes sit in one lambda because a second Nodes call would replace the file. The new
  // extension alone makes the raw nodelist missing, as the directory holds NODELIST.001 and the
  // index now names XXX; not being digits, it yields the non-fatal code 3.
  Nodes([](auto& i) {
    i.pages[0].countOverride = 0;
    i.extension = "XXX";
  })(dirs_);
  Users([](auto& i) { i.pages[0].countOverride = 0; })(dirs_);
  for (const char* name : {"FDNODE.FDA", "FDNET.PVT", "FDPOINT.PVT", "PHONE.FDA"}) {
    dirs_.Remove(name);
  }
  // A fixed clock lets the stamp be compared exactly. It is cleared right after the open, before
  // the checks.
  platform::SetClock([] { return std::int64_t{900000000}; });
  OrderNode node(dirs_);
  EXPECT_EQ(node.Open(), 1);
  platform::SetClock({});
  // The codes give the order of the steps: the node root (23), the user root (24), the raw
  // nodelist (3), the other data files (4, 5, 6) and the phone data last (12). Moving a step in
  // the open changes this list.
  EXPECT_EQ(node.seen, (std::vector<std::int16_t>{23, 24, 3, 4, 5, 6, 12}));
  EXPECT_TRUE(node.locked) << "the lock file is taken before any nodelist file";
  EXPECT_TRUE(node.unstamped) << "the open time is set after everything that can fail";
  EXPECT_EQ(node.openTime, 900000000);
}

TEST_F(OpenTest, ADamagedPhoneRootIsReportedAndTheOpenGoesOn) {
  struct Case {
    const char* what;
    Spoil spoil;
  } cases[] = {
      {"phone root empty", Phones([](auto& i) { i.pages[0].countOverride = 0; })},
      {"phone root too full", Phones([](auto& i) { i.pages[0].countOverride = 40; })},
      {"phone root past the end", Phones([](auto& i) { i.rootPage = 3; })},
  };
  for (const Case& c : cases) {
    NodelistDirs dirs;
    c.spoil(dirs);
    WatchedNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0);
    EXPECT_EQ(node.Open(), 1) << c.what;
    ASSERT_FALSE(node.seen.empty()) << c.what;
    // Only the first code is fixed. Unlike the table of node and user faults, this test accepts
    // further reports after the phone root has failed.
    EXPECT_EQ(node.seen.front(), FrontDoorNode::PhoneIdxEmpty) << c.what;
    EXPECT_EQ(node.phoneRoot[fdn::kPageCount], 0) << c.what << ": no partial page stays resident";
  }
}

TEST_F(OpenTest, ADamagedRootPageIsNotLeftResident) {
  // The same object is opened twice on purpose. The first open fills the root page, so a second
  // open that failed to clear it would leave the old count behind and show a page that is no
  // longer in the file.
  auto node = Make();
  ASSERT_EQ(node->Open(), 1);
  ASSERT_NE(node->nodelistRoot[fdn::kPageCount], 0);
  node->Close();
  Nodes([](auto& i) { i.truncateTo = 741 + 100; })(dirs_);
  EXPECT_EQ(node->Open(), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistIdxEmpty);
  EXPECT_EQ(node->nodelistRoot[fdn::kPageCount], 0);
}

TEST_F(OpenTest, TheRawNodelistIsMandatoryOnlyForADigitExtension) {
  // Only three digits make the file mandatory. With "123" absent the open returns 0 with code 18;
  // with "12" or "1A3" absent it returns 1 with code 3. A file that is present gives no code,
  // whatever its extension.
  struct Case {
    std::string extension;
    bool present;
    int result;
    std::vector<std::int16_t> seen;
  } cases[] = {
      {"123", true, 1, {}}, {"123", false, 0, {18}}, {"XXX", false, 1, {3}}, {"12", false, 1, {3}},
      {"", false, 1, {3}},  {"1A3", false, 1, {3}},  {"XXX", true, 1, {}},
  };
  for (const Case& c : cases) {
    fdtest::Nodelist list = kestrel_test::SmallNodelist();
    list.extension = c.extension;
    // Leaves the file out while the index goes on naming its extension, so the open looks for a
    // name that is not there.
    if (!c.present) list.omit = {"NODELIST." + c.extension};
    NodelistDirs dirs(list);
    WatchedNode node(dirs.nodelist().c_str(), dirs.system().c_str(), kClosed, 0);
    EXPECT_EQ(node.Open(), c.result) << c.extension;
    EXPECT_EQ(node.seen, c.seen) << c.extension;
    EXPECT_STREQ(node.nodelistExt, c.extension.c_str());
    // The flag follows the file and not the result: it is 1 for the absent "123", where the open
    // fails, and for the absent "XXX", where it succeeds.
    EXPECT_EQ(node.notHeldOpen[FrontDoorNode::RawSlot], c.present ? 0 : 1) << c.extension;
  }
}

TEST_F(OpenTest, AMissingOptionalFileStaysMarkedNotHeldOpen) {
  dirs_.Remove("FDNODE.FDA");
  auto node = Make();
  ASSERT_EQ(node->Open(), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodeFdaMissing);
  EXPECT_EQ(node->notHeldOpen[FrontDoorNode::NodeFdaSlot], 1);
  // The neighbouring slots must stay 0, so that one missing file does not mark the others.
  EXPECT_EQ(node->notHeldOpen[FrontDoorNode::RawSlot], 0);
  EXPECT_EQ(node->notHeldOpen[FrontDoorNode::NetPvtSlot], 0);
}

TEST_F(OpenTest, OnDemandOptionsLeaveFilesClosedButNamed) {
  struct Case {
    std::uint16_t option;
    FDNFile FrontDoorNode::*file;
  } cases[] = {
      {FrontDoorNode::NodelistIdxOnDemand, &FrontDoorNode::nodelistIdx},
      {FrontDoorNode::UserlistIdxOnDemand, &FrontDoorNode::userlistIdx},
      {FrontDoorNode::PhoneIdxOnDemand, &FrontDoorNode::phoneIdx},
      {FrontDoorNode::PhoneFdaOnDemand, &FrontDoorNode::phoneData},
  };
  for (const Case& c : cases) {
    auto node = Make(c.option);
    ASSERT_EQ(node->Open(), 1) << c.option;
    // The outer parentheses are needed, since .* binds more weakly than the dot and isOpen would
    // otherwise be looked up in c.file.
    EXPECT_EQ(((*node).*c.file).isOpen, 0) << c.option;
    // The path has to be filled in although the file is closed, since a later access needs it to
    // open the file.
    EXPECT_NE(((*node).*c.file).path[0], '\0') << c.option;
  }
  // A table of its own, because a pointer to member cannot name one element of the dataFiles
  // array. These files also have a notHeldOpen flag to check.
  struct DataCase {
    std::uint16_t option;
    int slot;
  } dataCases[] = {
      {FrontDoorNode::RawNodelistOnDemand, FrontDoorNode::RawSlot},
      {FrontDoorNode::NodeFdaOnDemand, FrontDoorNode::NodeFdaSlot},
      {FrontDoorNode::NetPvtOnDemand, FrontDoorNode::NetPvtSlot},
      {FrontDoorNode::PointPvtOnDemand, FrontDoorNode::PointPvtSlot},
  };
  for (const DataCase& c : dataCases) {
    auto node = Make(c.option);
    ASSERT_EQ(node->Open(), 1) << c.option;
    EXPECT_EQ(node->dataFiles[c.slot].isOpen, 0) << c.option;
    EXPECT_NE(node->dataFiles[c.slot].path[0], '\0') << c.option;
    EXPECT_EQ(node->notHeldOpen[c.slot], 1) << c.option;
  }
}

TEST_F(OpenTest, OnDemandFilesAreNotLookedForAtOpen) {
  // Without the options, the missing NODELIST.001 alone would fail this open with code 18. Here
  // all four files are gone and nothing is reported.
  for (const char* name : {"NODELIST.001", "FDNODE.FDA", "FDNET.PVT", "FDPOINT.PVT"}) {
    dirs_.Remove(name);
  }
  auto node = Make(FrontDoorNode::RawNodelistOnDemand | FrontDoorNode::NodeFdaOnDemand |
                   FrontDoorNode::NetPvtOnDemand | FrontDoorNode::PointPvtOnDemand);
  EXPECT_EQ(node->Open(), 1);
  EXPECT_TRUE(node->seen.empty()) << node->seen.front();
}

// A name index left to the first sysop search: the open neither opens nor needs it, and the
// search reads its header then, or reports what the open would have reported.
TEST_F(OpenTest, ANameIndexLeftToTheFirstSearchIsReadThenOrReportedThen) {
  // This option puts off reading the header and root page as well. UserlistIdxOnDemand does less:
  // with it the root is still read at the open and only the file is closed again.
  const std::uint16_t late = FrontDoorNode::UserlistHeaderOnDemand;
  {
    auto node = Make(late);
    ASSERT_EQ(node->Open(), 1);
    EXPECT_EQ(node->userlistIdx.isOpen, 0);
    EXPECT_EQ(node->userlistIdx.Opens(), 0u);
    EXPECT_EQ(node->userlistRoot[fdn::kPageCount], 0) << "no root page read at the open";
    FDNFind find;
    // FindSysop returns 0 on success, the reverse of Open. The fixture wrote the name as
    // "Ann_Raw", and the search finds it with a space.
    EXPECT_EQ(node->FindSysop(find, "Ann Raw"), 0) << "the header is read by the search";
    EXPECT_EQ(node->userlistIdx.Opens(), 1u);
    EXPECT_TRUE(node->seen.empty()) << node->seen.front();
  }
  dirs_.Remove("USERLIST.FDX");
  auto node = Make(late);
  ASSERT_EQ(node->Open(), 1) << "a name index missing fails no open that leaves it";
  EXPECT_TRUE(node->seen.empty()) << node->seen.front();
  FDNFind find;
  EXPECT_NE(node->FindSysop(find, "Ann Raw"), 0);
  ASSERT_FALSE(node->seen.empty());
  EXPECT_EQ(node->seen.back(), FrontDoorNode::UserlistIdxOpenFailed);
  // A search that could not read its index also leaves the find at its end.
  EXPECT_EQ(find.atEnd, 1);
}

TEST_F(OpenTest, ResidentRootsAreReadEvenWhenTheIndexIsClosedAgain) {
  auto node = Make(FrontDoorNode::NodelistIdxOnDemand | FrontDoorNode::UserlistIdxOnDemand);
  ASSERT_EQ(node->Open(), 1);
  EXPECT_NE(node->nodelistRoot[fdn::kPageCount], 0);
  EXPECT_NE(node->userlistRoot[fdn::kPageCount], 0);
}

TEST_F(OpenTest, TheDialBlockSelectsTheRecordLayout) {
  auto node = Make();
  ASSERT_EQ(node->Open(), 1);
  EXPECT_EQ(node->recordLayout, 1);
  EXPECT_EQ(node->CountryCode(), 49);
  node->Close();

  // With selector 7 the layout becomes 0 and the country code in the file is ignored: 31 is never
  // taken over. The reopened object keeps 49 from its first open, while a fresh object on the same
  // files reports 0.
  Nodes([](auto& i) {
    i.selector = 7;
    i.countryCode = 31;
  })(dirs_);
  ASSERT_EQ(node->Open(), 1);
  EXPECT_EQ(node->recordLayout, 0);
  EXPECT_EQ(node->CountryCode(), 49) << "the earlier open's country code stays";
  EXPECT_EQ(node->dialInfo[0], 7);

  auto fresh = Make();
  ASSERT_EQ(fresh->Open(), 1);
  EXPECT_EQ(fresh->CountryCode(), 0);
}

TEST_F(OpenTest, StampsTheOpenTimeAndForgetsTheCurrentRecord) {
  platform::SetClock([] { return std::int64_t{900000000}; });
  auto node = Make();
  // Set to a value other than zero beforehand, so that the 0 after the open proves a reset.
  node->currentRef = 0x01000003;
  EXPECT_EQ(node->Open(), 1);
  platform::SetClock({});
  EXPECT_EQ(node->openTime, 900000000);
  EXPECT_EQ(node->currentRef, 0u);
}

TEST_F(OpenTest, OpeningAnOpenObjectClosesItFirst) {
  auto node = Make();
  ASSERT_EQ(node->Open(), 1);
  // Counted after the first open, so that the second may add nothing: it has to give back as many
  // descriptors as it takes.
  const long held = kestrel_test::OpenDescriptors();
  ASSERT_EQ(node->Open(), 1);
  EXPECT_EQ(kestrel_test::OpenDescriptors(), held) << "no stream is leaked";
  EXPECT_EQ(node->lockSlot, 0) << "no second lock slot";
  EXPECT_EQ(dirs_.SystemFiles(), (std::vector<std::string>{"FDNODE0.BSY"}));
  node->Close();
  EXPECT_TRUE(dirs_.SystemFiles().empty());
}

TEST_F(OpenTest, AFailedOpenKeepsWhatItReadAndClosesEverything) {
  // The node index is still good, so the open gets past it and fails at the user index. What was
  // read by then stays in the object, even the rejected page size of 1, so filled fields are no
  // sign of an open object; IsClosed is.
  Users([](auto& i) { i.pageSize = 1; })(dirs_);
  auto node = Make();
  EXPECT_EQ(node->Open(), 0);
  EXPECT_NE(node->IsClosed(), 0);
  EXPECT_EQ(node->nodelistIdx.isOpen, 0);
  EXPECT_EQ(node->lockSlot, -1);
  EXPECT_STREQ(node->nodelistExt, "001") << "read before the failure";
  EXPECT_EQ(node->userlistHeader[fdn::kHeaderPageSize], 1);
}

TEST_F(OpenTest, WithoutASystemDirectoryNoLockFileIsTaken) {
  WatchedNode node(dirs_.nodelist().c_str(), "", kClosed, 0);
  EXPECT_EQ(node.Open(), 1);
  EXPECT_EQ(node.seen, (std::vector<std::int16_t>{FrontDoorNode::NoSystemDir}));
  // The caller passed only kClosed; the open itself added NoLockFile after reporting the missing
  // directory.
  EXPECT_NE(node.options & FrontDoorNode::NoLockFile, 0);
  EXPECT_EQ(node.lockSlot, -1);
  node.Close();
  EXPECT_TRUE(dirs_.SystemFiles().empty());
}

TEST_F(OpenTest, NoLockFileOptionTakesNoLock) {
  WatchedNode node(dirs_.nodelist().c_str(), dirs_.system().c_str(),
                   kClosed | FrontDoorNode::NoLockFile, 0);
  EXPECT_EQ(node.Open(), 1);
  // The same state as without a system directory, but asked for by the caller and therefore not
  // reported.
  EXPECT_TRUE(node.seen.empty());
  EXPECT_TRUE(dirs_.SystemFiles().empty());
}

// Closes the object when told of the given code, as a derived class may.
class ClosingNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  std::int16_t OnError(std::int16_t code) override {
    // Runs in the middle of Open, so the object is already closed when control returns to the
    // steps that follow.
    if (code == NoSystemDir) Close();
    return FrontDoorNode::OnError(code);
  }
};

TEST_F(OpenTest, AnErrorHookThatClosesTheObjectEndsTheOpenBeforeAnyFile) {
  ClosingNode node(dirs_.nodelist().c_str(), "", kClosed, 0);
  // Open returns 1 although the object is closed, so after a hook that may call Close, IsClosed
  // has to be asked. The empty path shows that the open stopped before it had built any file name.
  EXPECT_EQ(node.Open(), 1);
  EXPECT_NE(node.IsClosed(), 0);
  EXPECT_EQ(node.nodelistIdx.isOpen, 0);
  EXPECT_EQ(node.nodelistIdx.path[0], '\0');
}

TEST_F(OpenTest, ANodelistDirectoryThatDoesNotFitNeverFallsBackToTheCurrentDirectory) {
  const std::filesystem::path before = std::filesystem::current_path();
  // Were the 76-character directory dropped, bare file names would find this valid nodelist and
  // the open would succeed. The result 0 thus proves that there is no fallback. The current
  // directory belongs to the whole process and is put back before the checks.
  std::filesystem::current_path(dirs_.nodelist());  // a valid nodelist right here
  const std::string tooLong = "/" + std::string(75, 'd');
  WatchedNode node(tooLong.c_str(), dirs_.system().c_str(), kClosed, 0);
  const int opened = node.Open();
  std::filesystem::current_path(before);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(node.seen, (std::vector<std::int16_t>{FrontDoorNode::NodelistIdxOpenFailed}));
  EXPECT_EQ(node.nodelistIdx.lastError, ENAMETOOLONG);
  EXPECT_TRUE(dirs_.SystemFiles().empty());
}

TEST_F(OpenTest, AFileNameThatDoesNotFitBesideTheDirectoryFailsTheOpen) {
  // The directory has 66 characters; a separator and the 12 of NODELIST.FDX make 79, which is too
  // long.
  const std::string dir = "/" + std::string(65, 'd');  // fits, but not with NODELIST.FDX
  WatchedNode node(dir.c_str(), "", kClosed, 0);
  EXPECT_EQ(node.Open(), 0);
  // Only the latest code is checked, as the missing system directory has already been reported
  // before it.
  EXPECT_EQ(node.GetError(), FrontDoorNode::NodelistIdxOpenFailed);
  EXPECT_EQ(node.nodelistIdx.lastError, ENAMETOOLONG);
}

// Second process: holds the file named by KESTREL_HOLD open for writing with deny-write sharing
// until the file KESTREL_RELEASE exists, telling that it holds it by creating KESTREL_HELD.
TEST(OpenChild, DISABLED_HoldForWriting) {
  // Set only by the test that starts this process; run by hand without it, the test fails here and
  // touches no file.
  const char* path = std::getenv("KESTREL_HOLD");
  ASSERT_NE(path, nullptr);
  std::FILE* held = platform::OpenShared(path, "r+b", platform::Share::DenyWrite);
  ASSERT_NE(held, nullptr);
  // The name appears only once the file is written and closed, so the test may delete it at
  // once (Windows deletes no file that is still open).
  const std::string told = std::getenv("KESTREL_HELD");
  fdtest::WriteFile(told + ".tmp", std::string("held"));
  std::filesystem::rename(told + ".tmp", told);
  // The wait gives up after about ten seconds, so this process ends and lets the file go even if
  // the test that started it has died.
  kestrel_test::WaitForFile(std::getenv("KESTREL_RELEASE"));
  std::fclose(held);
}

TEST_F(OpenTest, AnIndexHeldForWritingByAnotherProcessCannotBeOpened) {
  const std::string held = dirs_.SystemFile("held");
  const std::string release = dirs_.SystemFile("release");
  const auto holder = kestrel_test::StartSelf("OpenChild.DISABLED_HoldForWriting",
                                        {{"KESTREL_HOLD", dirs_.NodelistFile("NODELIST.FDX")},
                                         {"KESTREL_HELD", held},
                                         {"KESTREL_RELEASE", release}});
  // The other process starts in the background, so opening before this file appears could succeed
  // simply because the index is not held yet.
  ASSERT_TRUE(kestrel_test::WaitForFile(held));
  std::filesystem::remove(held);
  auto node = Make();
  EXPECT_EQ(node->Open(), 0);
  EXPECT_EQ(node->seen, (std::vector<std::int16_t>{FrontDoorNode::NodelistIdxOpenFailed}));
  EXPECT_EQ(node->nodelistIdx.lastError, EACCES);
  fdtest::WriteFile(release, std::string("go"));
  // The holder notices the release file only at its next poll, so the open is retried for about
  // five seconds. That works on the same object because a failed open leaves it closed and ready
  // for another try.
  for (int i = 0; i < 500 && node->Open() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(node->IsClosed(), 0) << "opens once the other process let go";
  node->Close();
}

}  // namespace
