// The descent and the successor step in NODELIST.FDX, on drawn trees and on bulk-built trees of
// depth 1 to 5, and on damaged trees that must end with error 23 without looping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodelist/allocation.h"
#include "test_support/search_fixture.h"

namespace {

using kestrel_test::Address;
using kestrel_test::N;
using kestrel_test::NodePage;
using kestrel_test::RefFor;
using kestrel_test::SearchDir;

// The start page is read from the header held in memory at the time of the call, so the same
// helper serves trees whose root is not page 1. It passes on all three kinds of answer: the
// entry's reference on a match, 0 when the handle landed on the next entry, and -1 for no such
// entry or a failure.
std::int32_t Descend(FrontDoorNode& node, FDNFind& find, Address a) {
  return node.SearchAddressIndex(node.AddressKey(a.zone, a.net, a.node, a.point),
                                 fdn::GetLE32(node.nodelistHeader + fdn::kHeaderRootPage), find);
}

// Root 1 holds 1:1/20 and 1:1/40 over the leaves 2 (5, 10), 3 (25, 30) and 4 (45, 50).
std::vector<NodePage> SmallTree() {
  // Pages are numbered from 1 in list order, so index 1 of this vector is page 2. Read in key
  // order the tree gives 5, 10, 20, 25, 30, 40, 45, 50, with 20 and 40 standing on the root
  // between the leaves.
  return {
      {.leftChild = 2, .entries = {N(1, 1, 20, 0, 3), N(1, 1, 40, 0, 4)}},
      {.entries = {N(1, 1, 5), N(1, 1, 10)}},
      {.entries = {N(1, 1, 25), N(1, 1, 30)}},
      {.entries = {N(1, 1, 45), N(1, 1, 50)}},
  };
}

struct DescentCase {
  std::uint16_t node;
  std::int32_t result;  // 1 stands for "the entry's reference"
  std::uint16_t landsOn;
  int depth;
  // One slot per level, the root's first. A root slot of 2 equals the root's count and means that
  // no root entry follows the subtree below.
  std::vector<int> slots;
};

// Key 12 shows the longest way: 12 is below 20, so the root slot is 0 and leaf 2 is read; 12 is
// above its last entry 10, so the descent stops there and one step climbs back to 20 at depth 1.
// Key 27 stops on 25 in leaf 3 and steps to 30 beside it. Key 1 stops on 5, which already lies
// above the key, so no step is made.
TEST(AddressDescent, LandsOnTheEntryOrTheNextOneAndRecordsThePath) {
  SearchDir dir;
  dir.SetNodelistPages(SmallTree());
  auto node = dir.Open();
  ASSERT_FALSE(node->IsClosed());
  const std::vector<DescentCase> cases = {
      {20, 1, 20, 1, {0}},                           // a key on the root, an internal page
      {40, 1, 40, 1, {1}},    {5, 1, 5, 2, {0, 0}},  // on a leaf
      {30, 1, 30, 2, {1, 1}}, {50, 1, 50, 2, {2, 1}},
      {1, 0, 5, 2, {0, 0}},  // below everything: the first entry
      {12, 0, 20, 1, {0}},   // between a leaf's end and its parent's next entry
      {33, 0, 40, 1, {1}},    {27, 0, 30, 2, {1, 1}},  // inside a leaf
      {47, 0, 50, 2, {2, 1}},
  };
  for (const DescentCase& c : cases) {
    SCOPED_TRACE("node " + std::to_string(c.node));
    FDNFind find;
    const std::int32_t result = Descend(*node, find, {1, 1, c.node, 0});
    const std::int32_t expected =
        c.result == 1 ? static_cast<std::int32_t>(RefFor({1, 1, c.node, 0})) : c.result;
    EXPECT_EQ(result, expected);
    EXPECT_EQ(find.node, c.landsOn);
    EXPECT_EQ(find.recordRef, kestrel_test::RefFor({1, 1, c.landsOn, 0}));
    // The depth must be right before the slots are compared, because levels beyond it are not part
    // of the path.
    ASSERT_EQ(find.depth, c.depth);
    for (int level = 1; level <= c.depth; ++level) {
      EXPECT_EQ(find.pathSlot[level - 1], c.slots[static_cast<std::size_t>(level - 1)]);
    }
    // Each descent starts at the root, so level 1 names page 1 with its two entries whatever the
    // landing place.
    EXPECT_EQ(find.pathPage[0], 1u);
    EXPECT_EQ(find.pathCount[0], 2);
    // The handle keeps the key that was searched for, not that of the entry it landed on: after
    // searching for 12 the key still says 12 while the node is 20.
    EXPECT_EQ(std::string(find.key, 16), std::string(node->AddressKey(1, 1, c.node, 0)));
    EXPECT_EQ(find.owner, node.get());
  }
}

TEST(AddressDescent, KeyAboveEverythingAnswersMinusOne) {
  SearchDir dir;
  dir.SetNodelistPages(SmallTree());
  auto node = dir.Open();
  FDNFind find;
  EXPECT_EQ(Descend(*node, find, {1, 1, 60, 0}), -1);
  // The point is the lowest part of the address number, so 1:1/50 with point 1 lies just above the
  // last entry and has nothing after it.
  EXPECT_EQ(Descend(*node, find, {1, 1, 50, 1}), -1);
  // The answer -1 is shared by "nothing at or after this key" and by real failures; only the error
  // code tells them apart.
  EXPECT_EQ(node->GetError(), 0);
}

TEST(AddressStep, WalksTheDrawnTreeInKeyOrderAndStopsAfterTheLast) {
  SearchDir dir;
  dir.SetNodelistPages(SmallTree());
  auto node = dir.Open();
  FDNFind find;
  ASSERT_EQ(Descend(*node, find, {1, 1, 20, 0}),
            static_cast<std::int32_t>(kestrel_test::RefFor({1, 1, 20, 0})));
  // The descent's own entry goes in first, since each step moves on before it fills the handle.
  std::vector<std::uint16_t> seen = {find.node};
  while (node->NextAddressEntry(find, nullptr) == 0) seen.push_back(find.node);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{20, 25, 30, 40, 45, 50}));
  // Running past the last entry gives up the path, which is why one more call answers 1 at once
  // instead of starting over.
  EXPECT_EQ(find.depth, 0);
  EXPECT_EQ(find.node, 50);  // the fields keep the last entry
  EXPECT_EQ(node->NextAddressEntry(find, nullptr), 1);
}

TEST(AddressStep, RootThatIsALeaf) {
  SearchDir dir;
  dir.SetNodelistPages({{.entries = {N(1, 1, 1), N(1, 1, 2), N(1, 1, 3)}}});
  auto node = dir.Open();
  FDNFind find;
  // Key 0 lies below the first entry, so the descent rests on slot 0 without a step, and the walk
  // then has only neighbours on the same page to visit.
  ASSERT_EQ(Descend(*node, find, {1, 1, 0, 0}), 0);
  std::vector<std::uint16_t> seen = {find.node};
  while (node->NextAddressEntry(find, nullptr) == 0) seen.push_back(find.node);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{1, 2, 3}));
}

TEST(AddressStep, PathThatHoldsNoLevelAnswersOneWithoutReading) {
  SearchDir dir;
  auto node = dir.Open();
  // Usable depths are 1 to 5; these values lie on both sides of that range, with 0 and 6 right at
  // its edges.
  for (int depth : {0, -1, 6, 300}) {
    FDNFind find;
    find.depth = static_cast<std::int16_t>(depth);
    EXPECT_EQ(node->NextAddressEntry(find, nullptr), 1) << depth;
    // An owner still null shows that the step returned before it marked the handle as worked.
    EXPECT_EQ(find.owner, nullptr);
  }
  EXPECT_EQ(node->nodelistFetches, 0);
}

// Each descent and each step works in one page buffer of its own, and the root page comes from
// memory: only the pages below it reach the lookup hook.
TEST(AddressSearch, OnePageBufferPerOperationAndTheRootFromMemory) {
  SearchDir dir;
  dir.SetNodelistPages(SmallTree());
  auto node = dir.Open();
  ASSERT_FALSE(node->IsClosed());
  int buffers = 0;
  // The hook is used as a counter here: it sees the size of each request and answers false, so no
  // allocation is made to fail.
  fdn::SetAllocationFailure([&buffers](std::size_t size) {
    if (size == fdn::kNodelistPageSize) ++buffers;
    return false;
  });
  struct Case {
    const char* what;
    std::uint16_t start;  // the descent's node
    int steps;            // then this many steps
    std::uint16_t landsOn;
    long fetches;  // of the last operation
  };
  // Key 12 fetches leaf 2 once and then climbs to the root without a fetch. The step from 30 to 40
  // fetches leaf 3 again to see that it is used up, while the step from 20 to 25 starts on the
  // root and fetches only leaf 3.
  const std::vector<Case> cases = {
      {"an entry of the root", 20, 0, 20, 0},
      {"an entry of a leaf", 25, 0, 25, 1},
      {"a gap that climbs back to the root", 12, 0, 20, 1},
      {"a step inside a leaf", 25, 1, 30, 1},
      {"a step up to the root", 30, 1, 40, 1},
      {"a step down from the root", 20, 1, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FDNFind find;
    buffers = 0;
    node->nodelistFetches = 0;
    ASSERT_NE(Descend(*node, find, {1, 1, c.start, 0}), -1);
    for (int i = 0; i < c.steps; ++i) {
      // Both counters restart before each operation, so the checks below see the last one alone
      // and not the descent before it.
      buffers = 0;
      node->nodelistFetches = 0;
      ASSERT_EQ(node->NextAddressEntry(find, nullptr), 0);
    }
    EXPECT_EQ(find.node, c.landsOn);
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(node->nodelistFetches, c.fetches);
  }
  fdn::SetAllocationFailure(nullptr);
}

// Bulk-built trees with fan-out 2 force every depth up to the path's five levels; nodes are
// spaced by two so that every gap between entries (on internal pages and leaves) is tried.
TEST(AddressSearch, EveryEntryAndEveryGapInTreesOfDepthOneToFive) {
  // Entries get the even nodes 2 to 2 * size, which leaves each odd number from 1 to 2 * size + 1
  // as a gap.
  for (int size : {2, 7, 24, 70, 200}) {
    std::vector<fdtest::NodeEntry> entries;
    for (int i = 0; i < size; ++i)
      entries.push_back(N(2, 5, static_cast<std::uint16_t>(2 * i + 2)));
    std::uint32_t root = 0;
    const auto pages = fdtest::BuildTree(entries, 2, root);
    const int depth = fdtest::TreeDepth(pages, root);
    SCOPED_TRACE("size " + std::to_string(size) + " depth " + std::to_string(depth));
    // A deeper tree would be refused as damaged, and the searches below would then fail for a
    // reason that has nothing to do with them.
    ASSERT_LE(depth, 5);
    SearchDir dir;
    dir.SetNodelistPages(pages, root);
    auto node = dir.Open();
    ASSERT_FALSE(node->IsClosed());
    for (int i = 0; i < size; ++i) {
      const auto hit = static_cast<std::uint16_t>(2 * i + 2);
      FDNFind find;
      ASSERT_EQ(Descend(*node, find, {2, 5, hit, 0}),
                static_cast<std::int32_t>(kestrel_test::RefFor({2, 5, hit, 0})));
      FDNFind gap;
      // The odd number just below an entry must land on that entry; for the first one this is key
      // 1, below the whole tree.
      ASSERT_EQ(Descend(*node, gap, {2, 5, static_cast<std::uint16_t>(hit - 1), 0}), 0);
      ASSERT_EQ(gap.node, hit);
      // The step from each entry reaches the next one.
      const int stepped = node->NextAddressEntry(find, nullptr);
      if (i + 1 < size) {
        ASSERT_EQ(stepped, 0);
        ASSERT_EQ(find.node, hit + 2);
      } else {
        ASSERT_EQ(stepped, 1);
      }
    }
    FDNFind above;
    EXPECT_EQ(Descend(*node, above, {2, 5, static_cast<std::uint16_t>(2 * size + 1), 0}), -1);
    // This pins the largest tree to the full five levels, so a change in how trees are built
    // cannot quietly drop the deepest case.
    if (size == 200) {
      EXPECT_EQ(depth, 5);
    }
  }
}

// Damaged trees: each search ends with error 23 and -1 after a bounded number of page fetches.
struct DamagedCase {
  const char* what;
  std::vector<NodePage> pages;
  std::uint16_t node;
};

// Builds a chain with one page per level, page 1 on top and each page's left child the next page.
// ChainOf(3) holds 99, 98 and then 10 on the leaf, so a key of 10 or less goes left all the way
// down.
std::vector<NodePage> ChainOf(int levels) {
  std::vector<NodePage> pages;
  for (int i = 1; i < levels; ++i) {
    pages.push_back({.leftChild = static_cast<std::uint32_t>(i + 1),
                     .entries = {N(1, 1, static_cast<std::uint16_t>(100 - i))}});
  }
  pages.push_back({.entries = {N(1, 1, 10)}});
  return pages;
}

TEST(AddressDescent, DamagedTreesEndWithErrorTwentyThree) {
  // Keys are chosen to reach the damage: 60 lies above 50 and so takes the right child 0, while
  // key 1 goes left into the cycles, the missing page and the sixth level. Count 33 is the first
  // value past the limit of 32.
  const std::vector<DamagedCase> cases = {
      {"root count 0", {{.entries = {N(1, 1, 1)}, .countOverride = 0}}, 1},
      {"root count 33", {{.entries = {N(1, 1, 1)}, .countOverride = 33}}, 1},
      {"count 255 below the root",
       {{.leftChild = 2, .entries = {N(1, 1, 50)}},
        {.entries = {N(1, 1, 5)}, .countOverride = 255}},
       1},
      {"child 0 on an internal page",
       {{.leftChild = 2, .entries = {N(1, 1, 50, 0, 0)}}, {.entries = {N(1, 1, 5)}}},
       60},
      {"page that is its own child", {{.leftChild = 1, .entries = {N(1, 1, 50)}}}, 1},
      {"cycle of two pages",
       {{.leftChild = 2, .entries = {N(1, 1, 50)}}, {.leftChild = 1, .entries = {N(1, 1, 40)}}},
       1},
      {"child past the end of the file", {{.leftChild = 99, .entries = {N(1, 1, 50)}}}, 1},
      {"six levels", ChainOf(6), 1},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    SearchDir dir;
    dir.SetNodelistPages(c.pages);
    auto node = dir.Open();
    ASSERT_FALSE(node->IsClosed());
    // Clearing here makes sure that the error read below comes from the search and not from
    // opening the files.
    node->ClearError();
    FDNFind find;
    EXPECT_EQ(Descend(*node, find, {1, 1, c.node, 0}), -1);
    EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistIdxEmpty);
    EXPECT_LE(find.depth, 5);
    // The bound on fetches is what shows that a cycle ends early, as soon as a child already on
    // the path turns up.
    EXPECT_LE(node->nodelistFetches, 6);
  }
}

TEST(AddressDescent, FiveLevelsAreStillReadAndSixAreRefused) {
  SearchDir dir;
  dir.SetNodelistPages(ChainOf(5));
  auto node = dir.Open();
  FDNFind find;
  EXPECT_EQ(Descend(*node, find, {1, 1, 10, 0}),
            static_cast<std::int32_t>(kestrel_test::RefFor({1, 1, 10, 0})));
  EXPECT_EQ(find.depth, 5);
}

TEST(AddressStep, DamagedPagesMetDuringAStepEndIt) {
  // The step from the root's entry 1:1/20 goes down into the entry's right child.
  struct Case {
    const char* what;
    std::vector<NodePage> pages;
  };
  // In each tree the descent matches 20 on the root and never looks at the bad page, so the damage
  // is first met by the step. In the last case the step enters page 3 and meets page 1 again while
  // going left.
  const std::vector<Case> cases = {
      {"a child with no entries",
       {{.leftChild = 2, .entries = {N(1, 1, 20, 0, 3)}},
        {.entries = {N(1, 1, 5)}},
        {.entries = {N(1, 1, 25)}, .countOverride = 0}}},
      {"a child 0",
       {{.leftChild = 2, .entries = {N(1, 1, 20, 0, 0), N(1, 1, 30, 0, 2)}},
        {.entries = {N(1, 1, 5)}}}},
      {"a child that is the root",
       {{.leftChild = 2, .entries = {N(1, 1, 20, 0, 1)}}, {.entries = {N(1, 1, 5)}}}},
      {"a left child that leads back to the root",
       {{.leftChild = 2, .entries = {N(1, 1, 20, 0, 3)}},
        {.entries = {N(1, 1, 5)}},
        {.leftChild = 1, .entries = {N(1, 1, 25)}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchDir dir;
    dir.SetNodelistPages(c.pages);
    auto node = dir.Open();
    FDNFind find;
    ASSERT_NE(Descend(*node, find, {1, 1, 20, 0}), -1);
    node->ClearError();
    EXPECT_EQ(node->NextAddressEntry(find, nullptr), 1);
    EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistIdxEmpty);
    // The address fields are filled only after a successful step, so a damaged one leaves the
    // entry that was current.
    EXPECT_EQ(find.node, 20);
    EXPECT_LE(node->nodelistFetches, 5);
    EXPECT_EQ(node->NextAddressEntry(find, nullptr), 1);  // the path is given up
  }
}

TEST(AddressStep, LeafRewrittenWithCountAboveThirtyTwoBetweenDescentAndStep) {
  SearchDir dir;
  dir.SetNodelistPages(SmallTree());
  // On demand, each operation opens the index file for itself, so the step can see pages rewritten
  // after the descent.
  auto node = dir.Open(FrontDoorNode::NodelistIdxOnDemand);
  ASSERT_FALSE(node->IsClosed());
  FDNFind find;
  ASSERT_NE(Descend(*node, find, {1, 1, 5, 0}), -1);
  auto damaged = SmallTree();
  // Index 1 is page 2, the leaf on which the handle stands at entry 5; the step must check its
  // count again and not rely on the one the descent saw.
  damaged[1].countOverride = 40;
  dir.SetNodelistPages(damaged);
  node->ClearError();
  EXPECT_EQ(node->NextAddressEntry(find, nullptr), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistIdxEmpty);
  EXPECT_EQ(node->NextAddressEntry(find, nullptr), 1);  // the path is given up
}

TEST(AddressSearch, NoMemoryAndNoFile) {
  SearchDir dir;
  dir.SetNodelistPages(SmallTree());
  auto node = dir.Open(FrontDoorNode::NodelistIdxOnDemand);
  FDNFind find;
  ASSERT_NE(Descend(*node, find, {1, 1, 5, 0}), -1);

  // Only requests of exactly one page fail. The index file opens first, so the error is about
  // memory and not about the file.
  fdn::SetAllocationFailure([](std::size_t size) { return size == fdn::kNodelistPageSize; });
  EXPECT_EQ(Descend(*node, find, {1, 1, 20, 0}), -1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NoMemWork);
  EXPECT_EQ(node->NextAddressEntry(find, nullptr), 1);
  fdn::SetAllocationFailure(nullptr);
  // The work buffer is obtained before the path or any field is touched, which is what keeps the
  // handle intact here.
  EXPECT_EQ(find.node, 5);  // the failed calls left the handle as it was

  std::remove((dir.dir / "NODELIST.FDX").c_str());
  node->ClearError();
  EXPECT_EQ(Descend(*node, find, {1, 1, 20, 0}), -1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistIdxOpenFailed);
  node->ClearError();
  // A step answers 1 for a failed open just as for the end of the entries, so a caller needs the
  // error code to tell them apart.
  EXPECT_EQ(node->NextAddressEntry(find, nullptr), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistIdxOpenFailed);
  EXPECT_FALSE(node->nodelistIdx.isOpen);
}

}  // namespace
