/*
 * Checks the rendering and comparison of index keys, then the page fetch behind ReadNodelistPage,
 * ReadUserlistPage and their in-place forms. The fetch tests write two small indices whose pages
 * carry a marker in the left child field, and CountingNode overrides the hooks with pages marked
 * differently. A fetched value therefore names its source: 1000 + page for the file or resident
 * root, 2000 + page for the lookup hook, 3000 + page for held memory. A test calls Open first and
 * then sets the hook switches or closes the files, so that only the fetches under test are
 * affected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/open_fixture.h"
#include "writer/nodelist_writer.h"

namespace {

using kestrel_test::NodelistDirs;

// Each number becomes one group of four digits: 280 is 0x0118 and gives "0118", 43981 is 0xabcd
// and gives "abcd".
TEST(AddressKeyTest, RendersFourZeroPaddedLowerCaseHexGroups) {
  struct Case {
    std::uint16_t zone, net, node, point;
    const char* key;
  } cases[] = {
      {2, 280, 1, 0, "0002011800010000"},
      {1, 65535, 65535, 65535, "0001ffffffffffff"},
      {0, 0, 0, 0, "0000000000000000"},
      {4096, 171, 10, 43981, "100000ab000aabcd"},
  };
  FrontDoorNode node;
  for (const Case& c : cases) {
    EXPECT_STREQ(node.AddressKey(c.zone, c.net, c.node, c.point), c.key) << c.key;
  }
}

TEST(AddressKeyTest, EntryKeyReadsBigEndianNumbersIntoItsOwnBuffer) {
  std::uint8_t entry[fdn::kNodelistEntrySize] = {};
  // High byte first: 00 02 is zone 2, 01 18 is net 280, 00 01 is node 1 and 00 00 is point 0.
  const std::uint8_t address[] = {0x00, 0x02, 0x01, 0x18, 0x00, 0x01, 0x00, 0x00};
  std::memcpy(entry + fdn::kNodeEntryZone, address, sizeof address);
  entry[8] = 0xFF;  // neighbours of the address must not leak into the key
  entry[17] = 0xFF;
  FrontDoorNode node;
  // This pointer is kept across the EntryKey call on purpose. With one buffer for both keys it
  // would read "0002011800010000" afterwards.
  const char* searchKey = node.AddressKey(3, 0, 0, 0);
  const char* entryKey = node.EntryKey(entry);
  EXPECT_STREQ(entryKey, "0002011800010000");
  EXPECT_STREQ(searchKey, "0003000000000000") << "EntryKey must not overwrite AddressKey";
  EXPECT_NE(searchKey, entryKey);
}

TEST(CompareKeysTest, OrdersBytesUnsignedWithEndAndWildcardRules) {
  FrontDoorNode node;
  // Copied into strings because the next AddressKey call overwrites its buffer. With bare pointers
  // both keys would read as zone 3 and compare equal.
  const std::string zoneTwoEnd = node.AddressKey(2, 65535, 65535, 65535);
  const std::string zoneThree = node.AddressKey(3, 0, 0, 0);
  struct Case {
    // Keys without "_" or "," take the path that compares eight bytes at a time, the others go
    // byte by byte, so the table needs cases of both kinds.
    std::string search, entry;
    int result;
  } cases[] = {
      {zoneTwoEnd, zoneThree, -1},
      {zoneThree, zoneTwoEnd, +1},
      {zoneThree, zoneThree, 0},
      {"_AAAAAAAAAAAAAAA", "ZZZZZZZZZZZZZZZZ", 0},  // "_" ends the key: everything matches
      {"ZZZZZZZZZZZZZZZZ", "_AAAAAAAAAAAAAAA", 0},  // on either side
      {"AB_ZZZZZZZZZZZZZ", "ABCAAAAAAAAAAAAA", 0},
      {"AC_ZZZZZZZZZZZZZ", "ABCAAAAAAAAAAAAA", +1},  // decided before the "_"
      {"A,CDEFGHIJKLMNOP", "AZCDEFGHIJKLMNOP", 0},   // "," matches any byte
      {"AZCDEFGHIJKLMNOP", "A,CDEFGHIJKLMNOP", 0},
      {"A,CDEFGHIJKLMNOQ", "AZCDEFGHIJKLMNOP", +1},  // and the comparison goes on after it
      {"\x80"
       "AAAAAAAAAAAAAAA",
       "zAAAAAAAAAAAAAAA", +1},  // bytes are unsigned
      {"AAAAAAAAAAAAAAAA"
       "x",
       "AAAAAAAAAAAAAAAA"
       "y",
       0},  // only 16 positions count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrontDoorNode::CompareKeys(c.search.c_str(), c.entry.c_str()), c.result)
        << c.search << " vs " << c.entry;
  }
}

TEST(CompareKeysTest, ComparesNulBytesOfNameKeysAsBytes) {
  // Neither array has a terminator, and the twelve bytes not listed are zero in both. The keys
  // differ at index 3 only, behind a zero byte, so a comparison that stopped at the zero would
  // answer 0.
  const char a[16] = {24, 'A', 0, 'B'};
  const char b[16] = {24, 'A', 0, 'C'};
  EXPECT_EQ(FrontDoorNode::CompareKeys(a, b), -1);
}

// Page n of each test index is recognisable by its left child 1000 + n and its count n.
std::vector<fdtest::Page<fdtest::NodeEntry>> MarkedNodePages(int pages) {
  std::vector<fdtest::Page<fdtest::NodeEntry>> result;
  for (int n = 1; n <= pages; ++n) {
    fdtest::Page<fdtest::NodeEntry> page;
    page.leftChild = static_cast<std::uint32_t>(1000 + n);
    // Page n gets n entries, so a sound page has a count of at least 1 and cannot be mistaken for
    // an empty one.
    for (int i = 0; i < n; ++i) page.entries.push_back({.address = {2, 280, std::uint16_t(i), 0}});
    result.push_back(page);
  }
  return result;
}

std::vector<fdtest::Page<fdtest::UserEntry>> MarkedUserPages(int pages) {
  std::vector<fdtest::Page<fdtest::UserEntry>> result;
  for (int n = 1; n <= pages; ++n) {
    fdtest::Page<fdtest::UserEntry> page;
    page.leftChild = static_cast<std::uint32_t>(1000 + n);
    // Default entries will do, since the fetch tests look at the count and the left child only.
    page.entries.resize(static_cast<std::size_t>(n));
    result.push_back(page);
  }
  return result;
}

// Counts the hook calls; the lookup hook answers with a page of its own when told to, and so
// does the held-page hook, with a page it holds.
class CountingNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  const std::uint8_t* HeldNodelistPage(std::uint32_t page) override { return Hold(page); }
  const std::uint8_t* HeldUserlistPage(std::uint32_t page) override { return Hold(page); }
  int LookupNodelistPage(std::uint8_t* buffer, std::uint32_t page) override {
    ++lookups;
    return Answer(buffer, page, fdn::kNodelistPageSize);
  }
  // Both store hooks append to one list and both lookup hooks share one counter, so a test that
  // goes through both indices clears them or expects the sum.
  void StoreNodelistPage(const std::uint8_t*, std::uint32_t page) override {
    stored.push_back(page);
  }
  int LookupUserlistPage(std::uint8_t* buffer, std::uint32_t page) override {
    ++lookups;
    return Answer(buffer, page, fdn::kUserlistPageSize);
  }
  void StoreUserlistPage(const std::uint8_t*, std::uint32_t page) override {
    stored.push_back(page);
  }

  int lookups = 0;
  int holds = 0;
  std::vector<std::uint32_t> stored;
  // While this is false the lookup hook declines with 0 and the fetch goes on to the file.
  bool answer = false;
  // Used for held pages and lookup answers alike; 33 is the smallest count the fetch refuses.
  std::uint8_t answerCount = 1;
  bool hold = false;
  // Sized for the larger userlist page, so a copy of either page size stays inside it.
  std::vector<std::uint8_t> held = std::vector<std::uint8_t>(fdn::kUserlistPageSize, 0);

 private:
  const std::uint8_t* Hold(std::uint32_t page) {
    ++holds;
    // Null means the page is not held, and the fetch turns to the lookup hook.
    if (!hold) return nullptr;
    held[fdn::kPageCount] = answerCount;
    fdn::PutLE32(held.data() + fdn::kPageLeftChild, 3000 + page);
    return held.data();
  }

  int Answer(std::uint8_t* buffer, std::uint32_t page, std::uint32_t size) {
    if (!answer) return 0;
    std::memset(buffer, 0, size);
    buffer[fdn::kPageCount] = answerCount;
    fdn::PutLE32(buffer + fdn::kPageLeftChild, 2000 + page);
    return 1;
  }
};

class PageFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fdtest::NodelistIndex nodes;
    // The root is page 2, not the first tree page, so the fetch has to take its number from the
    // header and page 1 is an ordinary page.
    nodes.rootPage = 2;
    nodes.pages = MarkedNodePages(4);
    nodes.pages[3].countOverride = 33;  // page 4: more entries than a page holds
    dirs_.Replace("NODELIST.FDX", fdtest::Encode(nodes));
    fdtest::UserlistIndex users;
    users.rootPage = 2;
    users.pages = MarkedUserPages(4);
    // Read as a signed byte, 200 would be -56 and pass a check against 32, so this page also needs
    // the count to be taken as unsigned.
    users.pages[3].countOverride = 200;
    dirs_.Replace("USERLIST.FDX", fdtest::Encode(users));
  }

  // Opens an object of the directories; hooks are live from here on.
  void Open(std::uint16_t options = 0) {
    // Virtual calls made while the base class is being constructed do not reach the overrides
    // here, hence the separate Open call on the finished object.
    node_ = std::make_unique<CountingNode>(
        dirs_.nodelist().c_str(), dirs_.system().c_str(),
        static_cast<std::uint16_t>(options | FrontDoorNode::Closed), std::int16_t{0});
    ASSERT_EQ(node_->Open(), 1) << node_->GetError();
  }

  // The left child of the fetched page tells which page it is; -1 for an empty page.
  long Fetch(bool userlist, std::uint32_t page) {
    // The fill makes an untouched buffer show a count of 170, so only a page that was really
    // blanked yields -1.
    std::vector<std::uint8_t> buffer(fdn::kUserlistPageSize, 0xAA);
    if (userlist) {
      // The answer is 1 for a damaged page too; only the zero count in the buffer tells the
      // difference.
      EXPECT_EQ(node_->ReadUserlistPage(buffer.data(), page), 1);
    } else {
      EXPECT_EQ(node_->ReadNodelistPage(buffer.data(), page), 1);
    }
    if (buffer[fdn::kPageCount] == 0) return -1;
    return static_cast<long>(fdn::GetLE32(buffer.data() + fdn::kPageLeftChild));
  }

  NodelistDirs dirs_;
  // Declared after dirs_, so the node is destroyed before the directories object.
  std::unique_ptr<CountingNode> node_;
};

TEST_F(PageFetchTest, ServesTheRootFromMemoryWithoutFileOrHooks) {
  Open();
  node_->nodelistIdx.Close();  // the fetch must not need the files
  node_->userlistIdx.Close();
  for (bool userlist : {false, true}) {
    EXPECT_EQ(Fetch(userlist, 2), 1002) << userlist;
  }
  EXPECT_EQ(node_->lookups, 0);
  EXPECT_TRUE(node_->stored.empty());
}

TEST_F(PageFetchTest, ReadsOtherPagesAtTheirOffsetAndHandsThemToTheStoreHook) {
  Open();
  for (bool userlist : {false, true}) {
    node_->stored.clear();
    node_->lookups = 0;
    // Page 3 starts at byte 3 * 741 = 2223 of NODELIST.FDX and at 3 * 1061 = 3183 of USERLIST.FDX.
    EXPECT_EQ(Fetch(userlist, 3), 1003) << userlist;
    EXPECT_EQ(Fetch(userlist, 1), 1001) << userlist;
    EXPECT_EQ(node_->lookups, 2);
    EXPECT_EQ(node_->stored, (std::vector<std::uint32_t>{3, 1}));
  }
}

TEST_F(PageFetchTest, ALookupHookThatAnswersSparesTheFileAndTheStoreHook) {
  Open();
  node_->answer = true;
  node_->nodelistIdx.Close();
  node_->userlistIdx.Close();
  for (bool userlist : {false, true}) {
    EXPECT_EQ(Fetch(userlist, 3), 2003) << userlist;
    EXPECT_EQ(Fetch(userlist, 2), 1002) << "the resident root comes before the hook";
  }
  // One lookup for page 3 of each index; the root fetches add none.
  EXPECT_EQ(node_->lookups, 2);
  EXPECT_TRUE(node_->stored.empty());
  EXPECT_EQ(node_->nodelistIdx.lastError, 0) << "no file access was tried";
}

TEST_F(PageFetchTest, WithoutResidentRootsTheRootGoesThroughHookAndFile) {
  Open(FrontDoorNode::NoNodelistRoot | FrontDoorNode::NoUserlistRoot);
  for (bool userlist : {false, true}) {
    node_->stored.clear();
    EXPECT_EQ(Fetch(userlist, 2), 1002);
    EXPECT_EQ(node_->stored, (std::vector<std::uint32_t>{2}));
  }
  // The counter is not reset in the loop: one lookup for each root.
  EXPECT_EQ(node_->lookups, 2);
}

TEST_F(PageFetchTest, DamagedPagesComeBackEmptyAndAreNotStored) {
  Open();
  struct Case {
    std::uint32_t page;
    const char* what;
  } cases[] = {
      {4, "count above 32"},
      {5, "past the end of the file"},
      {0, "page 0 is the header"},
      {0x7FFFFFFF, "offset beyond a 32-bit file position"},
      {0xFFFFFFFF, "offset that wraps in 32 bits"},
  };
  for (bool userlist : {false, true}) {
    // Page 4 is read whole and refused for its count before the store hook is reached. Page 5
    // would start at 5 * 741 = 3705, just where page 4 of NODELIST.FDX ends. For 0xFFFFFFFF a
    // 32-bit product would wrap, but the fetch multiplies in 64 bits.
    for (const Case& c : cases) {
      node_->stored.clear();
      EXPECT_EQ(Fetch(userlist, c.page), -1) << c.what << " " << userlist;
      EXPECT_TRUE(node_->stored.empty()) << c.what;
    }
  }
}

TEST_F(PageFetchTest, AHookPageWithTooManyEntriesComesBackEmpty) {
  Open();
  node_->answer = true;
  node_->answerCount = 33;
  EXPECT_EQ(Fetch(false, 3), -1);
  EXPECT_EQ(Fetch(true, 3), -1);
}

TEST_F(PageFetchTest, AHeldPageIsReadInPlaceBeforeHookAndFile) {
  Open();
  node_->hold = true;
  // With both hooks willing, 3003 rather than 2003 shows that held memory is asked first.
  node_->answer = true;
  node_->nodelistIdx.Close();
  node_->userlistIdx.Close();
  for (bool userlist : {false, true}) {
    EXPECT_EQ(Fetch(userlist, 3), 3003) << "copied by the page fetch of a buffer";
    std::vector<std::uint8_t> buffer(fdn::kUserlistPageSize);
    const std::uint8_t* bytes = userlist ? node_->UserlistPageBytes(buffer.data(), 3)
                                         : node_->NodelistPageBytes(buffer.data(), 3);
    EXPECT_EQ(bytes, node_->held.data()) << "answered in place";
    const std::uint8_t* root = userlist ? node_->UserlistPageBytes(buffer.data(), 2)
                                        : node_->NodelistPageBytes(buffer.data(), 2);
    EXPECT_EQ(fdn::GetLE32(root + fdn::kPageLeftChild), 1002u) << "the resident root comes first";
    EXPECT_NE(root, buffer.data()) << "and is read in place too";
  }
  EXPECT_EQ(node_->lookups, 0);
  EXPECT_TRUE(node_->stored.empty());
  EXPECT_EQ(node_->nodelistIdx.lastError, 0) << "no file access was tried";
}

TEST_F(PageFetchTest, AHeldPageWithTooManyEntriesComesBackEmptyInTheBuffer) {
  Open();
  node_->hold = true;
  node_->answerCount = 33;
  for (bool userlist : {false, true}) {
    // Page 3 is sound in the file, yet the result is empty: a refused held page is final, with no
    // second try at the lookup hook or the file.
    EXPECT_EQ(Fetch(userlist, 3), -1);
    std::vector<std::uint8_t> buffer(fdn::kUserlistPageSize, 0xAA);
    const std::uint8_t* bytes = userlist ? node_->UserlistPageBytes(buffer.data(), 3)
                                         : node_->NodelistPageBytes(buffer.data(), 3);
    EXPECT_EQ(bytes, buffer.data());
    EXPECT_EQ(bytes[fdn::kPageCount], 0);
  }
  EXPECT_EQ(node_->held[fdn::kPageCount], 33) << "the held page is left as it is";
}

TEST_F(PageFetchTest, AClosedIndexFileGivesEmptyPages) {
  Open();
  node_->nodelistIdx.Close();
  // The lookup hook declines, the read fails, and the page is blanked without being stored.
  EXPECT_EQ(Fetch(false, 3), -1);
  EXPECT_TRUE(node_->stored.empty());
}

}  // namespace
