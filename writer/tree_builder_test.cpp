// Shape of the trees built in bulk: a proper B-tree of the smallest depth for its fan-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "writer/nodelist_writer.h"

namespace fdtest {
namespace {

// Builds trees from numbered entries and checks their shape by walking them from the root. Walk
// adds what it finds to a Shape: the key order, the depths of the leaves, the fill of the pages
// and how many it visited. CheckTree compares these with values worked out from the entry count
// and fan-out alone. NodeEntries numbers recordRef from 1 in key order, so a correct walk yields 1
// to n. Walk only adds to a Shape, so each tree needs a fresh one.
struct Shape {
  std::vector<std::uint32_t> inOrder;  // recordRef of every entry in key order
  std::set<int> leafDepths;
  // Starts above the largest fan-out of 32, so the first page below the root replaces it; a tree
  // of one page leaves it at 1000.
  int minCount = 1000;     // fewest entries on a page other than the root
  int maxCount = 0;
  int rootCount = 0;
  std::size_t pagesSeen = 0;
  bool leafChildrenZero = true;
};

// Walks the tree in key order; page n is pages[n - firstPage].
template <class Entry>
void Walk(const std::vector<Page<Entry>>& pages, std::uint32_t firstPage, std::uint32_t number,
          int depth, Shape& shape) {
  ASSERT_GE(number, firstPage);
  ASSERT_LT(number - firstPage, pages.size());
  // A page that leads back to itself would recurse without end. The trees walked here have at most
  // 2000 entries, which gives 7 levels at fan-out 2.
  ASSERT_LE(depth, 64) << "cycle";
  const Page<Entry>& page = pages[number - firstPage];
  ++shape.pagesSeen;
  const int count = static_cast<int>(page.entries.size());
  shape.maxCount = std::max(shape.maxCount, count);
  if (depth == 1) {
    shape.rootCount = count;
  } else {
    shape.minCount = std::min(shape.minCount, count);
  }
  // Page number 0 means no child, so a zero left child marks a leaf.
  if (page.leftChild == 0) {
    shape.leafDepths.insert(depth);
    for (const Entry& entry : page.entries) {
      shape.inOrder.push_back(entry.recordRef);
      if (entry.rightChild != 0) shape.leafChildrenZero = false;
    }
    return;
  }
  // Everything under leftChild sorts before the first entry, and everything under an entry's
  // rightChild sorts between it and the next, so this order yields the keys ascending.
  Walk(pages, firstPage, page.leftChild, depth + 1, shape);
  for (const Entry& entry : page.entries) {
    shape.inOrder.push_back(entry.recordRef);
    Walk(pages, firstPage, entry.rightChild, depth + 1, shape);
  }
}

std::vector<NodeEntry> NodeEntries(std::size_t n) {
  std::vector<NodeEntry> entries(n);
  for (std::size_t i = 0; i < n; ++i) {
    entries[i].recordRef = static_cast<std::uint32_t>(i + 1);
    // Splitting i by 1000 keeps the addresses ascending, as the builder expects sorted input:
    // entry 1234 gets 1 and 234.
    entries[i].address = {2, static_cast<std::uint16_t>(i / 1000),
                          static_cast<std::uint16_t>(i % 1000), 0};
    entries[i].rightChild = 77;  // overwritten by the builder
  }
  return entries;
}

// The smallest height h with (fanout + 1)^h - 1 >= n.
int SmallestDepth(std::size_t n, int fanout) {
  int depth = 0;
  // With fan-out 2 the capacity runs 0, 2, 8, 26, so 9 entries need depth 3.
  for (std::uint64_t capacity = 0; capacity < n; ++depth) {
    capacity = (capacity + 1) * static_cast<std::uint64_t>(fanout + 1) - 1;
  }
  return depth;
}

void CheckTree(std::size_t n, int fanout) {
  SCOPED_TRACE(testing::Message() << n << " entries, fan-out " << fanout);
  std::uint32_t root = 0;
  const auto pages = BuildTree(NodeEntries(n), fanout, root);
  ASSERT_NE(root, 0u);
  Shape shape;
  Walk(pages, 1, root, 1, shape);
  // A failed ASSERT in Walk leaves only that call, so the test must stop here before using a
  // partial Shape.
  if (testing::Test::HasFatalFailure()) return;
  std::vector<std::uint32_t> expected(n);
  for (std::size_t i = 0; i < n; ++i) expected[i] = static_cast<std::uint32_t>(i + 1);
  // Comparing the whole sequence catches lost, repeated and misplaced entries alike.
  ASSERT_EQ(shape.inOrder, expected);
  EXPECT_EQ(shape.pagesSeen, pages.size()) << "every page is in the tree once";
  ASSERT_EQ(shape.leafDepths.size(), 1u);
  const int depth = *shape.leafDepths.begin();
  EXPECT_EQ(depth, SmallestDepth(n, fanout));
  EXPECT_EQ(TreeDepth(pages, root), depth);
  EXPECT_GE(shape.rootCount, 1);
  EXPECT_LE(shape.maxCount, fanout);
  if (depth > 1) {
    // The division rounds down: fan-out 5 asks for at least 2 entries. The root is exempt and may
    // hold a single one.
    EXPECT_GE(shape.minCount, fanout / 2) << "pages below the root half full";
  }
  EXPECT_TRUE(shape.leafChildrenZero);
}

TEST(TreeBuilder, ShapeOverFanoutsAndSizes) {
  for (int fanout = 2; fanout <= 32; ++fanout) {
    // Each size up to 200 is tried, then every 37th, which keeps the run short.
    for (std::size_t n = 1; n <= 2000; n += (n < 200 ? 1 : 37)) {
      CheckTree(n, fanout);
      if (HasFailure()) return;
    }
  }
}

TEST(TreeBuilder, SizesAtDepthBoundaries) {
  // Many sizes come in pairs around a full tree: at fan-out 2, depth 2 holds 3 * 3 - 1 = 8
  // entries, and a ninth needs depth 3.
  const struct {
    std::size_t n;
    int fanout;
    int depth;
  } cases[] = {
      {1, 2, 1},     {2, 2, 1},      {3, 2, 2},      {8, 2, 2},    {9, 2, 3},
      {80, 2, 4},    {100, 2, 5},    {242, 2, 5},    {243, 2, 6},  {32, 32, 1},
      {33, 32, 2},   {1088, 32, 2},  {1089, 32, 3},  {35936, 32, 3},
      {35937, 32, 4}, {300000, 32, 4}, {300000, 2, 12},
  };
  for (const auto& c : cases) {
    std::uint32_t root = 0;
    const auto pages = BuildTree(NodeEntries(c.n), c.fanout, root);
    EXPECT_EQ(TreeDepth(pages, root), c.depth) << c.n << " " << c.fanout;
    if (c.n <= 2000) CheckTree(c.n, c.fanout);
  }
}

TEST(TreeBuilder, FirstPageAndEmptyInput) {
  // A nonzero start shows that an empty input sets the root to 0.
  std::uint32_t root = 99;
  EXPECT_TRUE(BuildTree(std::vector<NodeEntry>{}, 32, root).empty());
  EXPECT_EQ(root, 0u);
  EXPECT_EQ(TreeDepth(std::vector<Page<NodeEntry>>{}, 0), 0);

  // TreeDepth takes page 1 as the first, so this tree is checked with Walk, which is given the
  // first page.
  const auto pages = BuildTree(NodeEntries(50), 4, root, 10);
  ASSERT_GE(root, 10u);
  ASSERT_LT(root - 10, pages.size());
  Shape shape;
  Walk(pages, 10, root, 1, shape);
  EXPECT_EQ(shape.inOrder.size(), 50u);
  EXPECT_EQ(shape.pagesSeen, pages.size());
}

TEST(TreeBuilder, RefusesFanoutsOutsideTwoToThirtyTwo) {
  std::uint32_t root = 0;
  for (int fanout : {-1, 0, 1, 33, 200}) {
    EXPECT_THROW(BuildTree(NodeEntries(10), fanout, root), std::invalid_argument) << fanout;
  }
  EXPECT_THROW(BuildTree(NodeEntries(10), 4, root, 0), std::invalid_argument);
}

TEST(TreeBuilder, UserAndPhoneEntriesKeepTheirOrderAndFields) {
  std::vector<UserEntry> users(70);
  std::vector<PhoneEntry> phones(70);
  for (std::size_t i = 0; i < users.size(); ++i) {
    users[i].recordRef = static_cast<std::uint32_t>(i + 1);
    // The numbers 100 to 169 all have three digits, so their text order is their numeric order.
    users[i].nameKey = MakeNameKey(std::to_string(100 + i));
    phones[i].dataRecord = static_cast<std::uint32_t>(i + 1);
    phones[i].prefix = std::to_string(100 + i);
  }
  std::uint32_t root = 0;
  const auto userPages = BuildTree(users, 3, root);
  Shape shape;
  Walk(userPages, 1, root, 1, shape);
  EXPECT_EQ(shape.inOrder.size(), 70u);
  EXPECT_TRUE(std::is_sorted(shape.inOrder.begin(), shape.inOrder.end()));
  // At fan-out 3, height 3 holds 4 * 4 * 4 - 1 = 63 entries, too few for 70.
  EXPECT_EQ(TreeDepth(userPages, root), 4);
  EXPECT_EQ(userPages[root - 1].entries[0].nameKey,
            users[userPages[root - 1].entries[0].recordRef - 1].nameKey);

  const auto phonePages = BuildTree(phones, 5, root);
  EXPECT_EQ(TreeDepth(phonePages, root), 3);
  std::size_t total = 0;
  // Walk reads recordRef, but these entries are numbered in dataRecord, so the pages are scanned
  // in storage order and each prefix is matched to its number.
  for (const auto& page : phonePages) {
    for (const auto& entry : page.entries) {
      EXPECT_EQ(entry.prefix, std::to_string(99 + entry.dataRecord));
      ++total;
    }
  }
  EXPECT_EQ(total, 70u);
}

}  // namespace
}  // namespace fdtest
