// Indices drawn to make walks go round: pages shared between subtrees, entries out of order,
// equal keys in a row. Every walk and name search ends within the bound of its index (its pages
// times 32), reports no entry twice where the keys are unique, and ends with the index's code.
// Full trees are walked to their last entry without meeting the bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "test_support/search_fixture.h"

namespace {

using kestrel_test::Address;
using kestrel_test::AddressOf;
using kestrel_test::N;
using kestrel_test::NodePage;
using kestrel_test::SearchDir;
using kestrel_test::U;
using kestrel_test::UserPage;

constexpr int kFull = 32;
constexpr int kLevels = 5;

// What one walk reported, with the error it left.
struct Walked {
  std::vector<Address> addresses;
  std::vector<std::uint32_t> refs;
  std::int16_t error = 0;
  std::int16_t atEnd = 0;
};

// Runs start, then FindNext until it answers 1 or the limit (far above any bound) is passed.
Walked Walk(FrontDoorNode& node, FDNFind& find, const std::function<int()>& start) {
  Walked walked;
  node.ClearError();
  constexpr std::size_t kLimit = 200000;
  for (int result = start(); result == 0 && walked.refs.size() < kLimit;
       result = node.FindNext(find)) {
    walked.addresses.push_back(AddressOf(find));
    walked.refs.push_back(find.recordRef);
  }
  walked.error = node.GetError();
  walked.atEnd = find.atEnd;
  return walked;
}

template <class T>
bool NoneTwice(const std::vector<T>& seen) {
  return std::set<T>(seen.begin(), seen.end()).size() == seen.size();
}

// Pages 1 to levels of full pages, page k's entries made by entry(k, i); every child field of
// page k names page k + 1, so the last page is entered again from every slot of the one above.
template <class Page, class Make>
std::vector<Page> SharedChain(Make entry) {
  std::vector<Page> pages(kLevels);
  for (int k = 1; k <= kLevels; ++k) {
    Page& page = pages[k - 1];
    const std::uint32_t child = k < kLevels ? static_cast<std::uint32_t>(k + 1) : 0;
    page.leftChild = child;
    for (int i = 0; i < kFull; ++i) {
      page.entries.push_back(entry(k, i));
      page.entries.back().rightChild = child;
    }
  }
  return pages;
}

// Two pages a level (A at 2L - 1, B at 2L); the children of every internal page alternate
// A, B, A, ... of the level below, so no page repeats on one path and no two neighbouring child
// fields name one page, yet each page below the root is entered again and again.
template <class Page, class Make>
std::vector<Page> AlternatingShare(Make entry) {
  std::vector<Page> pages(2 * kLevels);
  for (int level = 1; level <= kLevels; ++level) {
    for (int side = 0; side < 2; ++side) {
      const int number = 2 * level - 1 + side;
      Page& page = pages[number - 1];
      const auto below = [&](int i) -> std::uint32_t {
        if (level == kLevels) return 0;
        return static_cast<std::uint32_t>(2 * level + 1 + i % 2);
      };
      page.leftChild = below(0);
      for (int i = 0; i < kFull; ++i) {
        page.entries.push_back(entry(number, i));
        page.entries.back().rightChild = below(i + 1);
      }
    }
  }
  return pages;
}

// Points of 1:1/1 in a shared chain: every page holds a rising run, each above the runs of the
// pages below it.
fdtest::NodeEntry PointOf(int page, int i) {
  return N(1, 1, 1, static_cast<std::uint16_t>(1000 * (kLevels + 1 - page) + 10 * i + 1));
}

// Numbers for pages shared by turns: the two leaves (pages 9 and 10) hold 1 to 32 and 1001 to
// 1032, and the entry between them on the page above is 1000, so leaf A, that entry, leaf B and
// the next entry (1100) come in order before leaf A is entered again.
std::uint16_t ByTurns(int page, int i) {
  if (page == 2 * kLevels - 1) return static_cast<std::uint16_t>(1 + i);
  if (page == 2 * kLevels) return static_cast<std::uint16_t>(1001 + i);
  if (page == 2 * kLevels - 3) return static_cast<std::uint16_t>(1000 + 100 * i);
  return static_cast<std::uint16_t>(1000 * (2 * kLevels + 1 - page) + 100 * i);
}

fdtest::NodeEntry PointByTurns(int page, int i) { return N(1, 1, 1, ByTurns(page, i)); }
fdtest::NodeEntry NodeByTurns(int page, int i) { return N(1, 1, ByTurns(page, i)); }

// Nodes of net 1:1 in a shared chain, numbered as the points.
fdtest::NodeEntry NodeOf(int page, int i) {
  return N(1, 1, static_cast<std::uint16_t>(1000 * (kLevels + 1 - page) + 10 * i + 1));
}

// One sysop name on every entry; the reference (and the node number) tells entries apart.
fdtest::UserEntry SameName(int page, int i) {
  return U("John Doe", static_cast<std::uint32_t>(page * 100 + i + 1));
}

TEST(HostileTrees, PagesSharedUnderEverySlotEndTheWalksWithTheIndexCode) {
  SearchDir dir;
  {
    dir.SetNodelistPages(SharedChain<NodePage>(PointOf));
    auto node = dir.Open();
    ASSERT_FALSE(node->IsClosed());
    FDNFind f;
    // The export's walk: the leaf's 32 points, the entry above it, then the step into the leaf
    // again is refused.
    const Walked points = Walk(*node, f, [&] { return node->FindPoints(f, 1, 1, 1, 1); });
    EXPECT_EQ(points.addresses.size(), 33u);
    EXPECT_TRUE(NoneTwice(points.addresses));
    EXPECT_EQ(points.error, FrontDoorNode::NodelistIdxEmpty);
    EXPECT_EQ(points.atEnd, 1);
  }
  {
    dir.SetNodelistPages(SharedChain<NodePage>(NodeOf));
    auto node = dir.Open();
    FDNFind f;
    const Walked nodes = Walk(*node, f, [&] { return node->FindNodes(f, 1, 1); });
    EXPECT_EQ(nodes.addresses.size(), 33u);
    EXPECT_TRUE(NoneTwice(nodes.addresses));
    EXPECT_EQ(nodes.error, FrontDoorNode::NodelistIdxEmpty);
  }
  {
    dir.SetUserlistPages(SharedChain<UserPage>(SameName));
    auto node = dir.Open();
    FDNFind f;
    const Walked names = Walk(*node, f, [&] { return node->FindSysop(f, "John Doe"); });
    EXPECT_EQ(names.refs.size(), 33u);
    EXPECT_TRUE(NoneTwice(names.refs));
    EXPECT_EQ(names.error, FrontDoorNode::UserlistIdxEmpty);
    EXPECT_EQ(names.atEnd, 1);
  }
}

TEST(HostileTrees, PagesSharedByTurnsEndTheAddressWalksAtTheFirstStepBack) {
  SearchDir dir;
  const std::size_t bound = 2 * kLevels * kFull;
  {
    dir.SetNodelistPages(AlternatingShare<NodePage>(PointByTurns));
    auto node = dir.Open();
    FDNFind f;
    const Walked points = Walk(*node, f, [&] { return node->FindPoints(f, 1, 1, 1, 1); });
    // Leaf A, the entry above, leaf B, the next entry above, then leaf A again sorts before.
    EXPECT_EQ(points.addresses.size(), 66u);
    EXPECT_TRUE(NoneTwice(points.addresses));
    EXPECT_EQ(points.error, FrontDoorNode::NodelistIdxEmpty);
  }
  {
    dir.SetNodelistPages(AlternatingShare<NodePage>(NodeByTurns));
    auto node = dir.Open();
    FDNFind f;
    const Walked nodes = Walk(*node, f, [&] { return node->FindNodes(f, 1, 1); });
    EXPECT_EQ(nodes.addresses.size(), 66u);
    EXPECT_LE(nodes.addresses.size(), bound);
    EXPECT_TRUE(NoneTwice(nodes.addresses));
    EXPECT_EQ(nodes.error, FrontDoorNode::NodelistIdxEmpty);
  }
}

// Equal names pass the order check, so only the step bound stops the name search: it reports at
// most as many entries as USERLIST.FDX can hold (an entry may come twice before that) and ends
// with 24. Refusing every entry makes FindSysop itself run into the bound.
TEST(HostileTrees, EqualNamesThroughPagesSharedByTurnsStopAtTheStepBound) {
  SearchDir dir;
  dir.SetUserlistPages(AlternatingShare<UserPage>(SameName));
  const std::size_t bound = 2 * kLevels * kFull;
  auto node = dir.Open();
  FDNFind f;
  const Walked names = Walk(*node, f, [&] { return node->FindSysop(f, "John Doe"); });
  EXPECT_EQ(names.refs.size(), bound);
  EXPECT_EQ(names.error, FrontDoorNode::UserlistIdxEmpty);
  EXPECT_EQ(names.atEnd, 1);

  struct Refuse : FDNFind {
    int Accept() override {
      ++asked;
      return 0;
    }
    std::size_t asked = 0;
  } refuse;
  node->ClearError();
  EXPECT_EQ(node->FindSysop(refuse, "John Doe"), 1);
  // Each entry within the bound is offered once; FindSysop asks the entry it stopped on again.
  EXPECT_GE(refuse.asked, bound);
  EXPECT_LE(refuse.asked, bound + 2);
  EXPECT_EQ(node->GetError(), FrontDoorNode::UserlistIdxEmpty);
}

TEST(HostileTrees, EntriesOutOfOrderOrTwiceEndTheWalkAtTheStepBack) {
  SearchDir dir;
  struct Case {
    const char* what;
    std::vector<fdtest::NodeEntry> entries;
    std::vector<Address> reported;
  };
  const std::vector<Case> cases = {
      {"a smaller point follows",
       {N(1, 1, 1), N(1, 1, 1, 1), N(1, 1, 1, 1032), N(1, 1, 1, 1), N(1, 1, 1, 2)},
       {{1, 1, 1, 1}, {1, 1, 1, 1032}}},
      {"one point twice",
       {N(1, 1, 1, 1), N(1, 1, 1, 2), N(1, 1, 1, 2), N(1, 1, 1, 3)},
       {{1, 1, 1, 1}, {1, 1, 1, 2}}},
      {"the point of an earlier node",
       {N(1, 1, 1, 1), N(1, 1, 1, 5), N(1, 1, 0, 7), N(1, 1, 1, 9)},
       {{1, 1, 1, 1}, {1, 1, 1, 5}}},
  };
  for (const Case& c : cases) {
    dir.SetNodelistPages({{.entries = c.entries}});
    auto node = dir.Open();
    FDNFind f;
    const Walked points = Walk(*node, f, [&] { return node->FindPoints(f, 1, 1, 1, 1); });
    EXPECT_EQ(points.addresses, c.reported) << c.what;
    EXPECT_EQ(points.error, FrontDoorNode::NodelistIdxEmpty) << c.what;
    EXPECT_EQ(points.atEnd, 1) << c.what;
  }
  // The node walk's continuation: equal nodes in a row.
  dir.SetNodelistPages({{.entries = {N(1, 1, 0), N(1, 1, 4), N(1, 1, 4), N(1, 1, 9)}}});
  auto node = dir.Open();
  FDNFind f;
  const Walked nodes = Walk(*node, f, [&] { return node->FindNodes(f, 1, 1); });
  EXPECT_EQ(nodes.addresses, (std::vector<Address>{{1, 1, 0, 0}, {1, 1, 4, 0}}));
  EXPECT_EQ(nodes.error, FrontDoorNode::NodelistIdxEmpty);
}

TEST(HostileTrees, NamesOutOfOrderEndTheSearchAndEqualNamesAreAllFound) {
  SearchDir dir;
  dir.SetUserlistPages({{.entries = {U("Ann Berg", 1), U("Ann Berg", 2), U("Bob Stone", 3),
                                     U("Ann Berg", 4), U("Carl Dorn", 5)}}});
  auto node = dir.Open();
  FDNFind f;
  // Two systems of one sysop are both found; the search for all names stops where a name sorts
  // before the one it follows.
  const Walked ann = Walk(*node, f, [&] { return node->FindSysop(f, "Ann Berg"); });
  EXPECT_EQ(ann.refs, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(ann.error, 0);
  const Walked all = Walk(*node, f, [&] { return node->FindSysop(f, "_"); });
  EXPECT_EQ(all.refs, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(all.error, FrontDoorNode::UserlistIdxEmpty);
  EXPECT_EQ(all.atEnd, 1);
}

// A root of 32 entries over 33 full leaves: the index holds exactly as many entries as its pages
// can, and a walk over all of them reaches the last one.
TEST(HostileTrees, FullTreesAreWalkedToTheirLastEntry) {
  constexpr int kEntries = kFull * (kFull + 1) + kFull;
  std::vector<NodePage> nodes(kFull + 2);
  std::vector<UserPage> users(kFull + 2);
  nodes[0].leftChild = 2;
  users[0].leftChild = 2;
  for (int n = 0; n < kEntries; ++n) {
    const int leaf = n / (kFull + 1);
    const int i = n % (kFull + 1);
    const fdtest::NodeEntry entry = N(1, 1, static_cast<std::uint16_t>(n));
    char name[16];
    std::snprintf(name, sizeof name, "Sysop %04d", n);
    const fdtest::UserEntry user = U(name, static_cast<std::uint32_t>(n + 1));
    const std::uint32_t next = static_cast<std::uint32_t>(leaf + 3);
    if (i == kFull) {
      nodes[0].entries.push_back(entry);
      nodes[0].entries.back().rightChild = next;
      users[0].entries.push_back(user);
      users[0].entries.back().rightChild = next;
    } else {
      nodes[leaf + 1].entries.push_back(entry);
      users[leaf + 1].entries.push_back(user);
    }
  }
  SearchDir dir;
  dir.SetNodelistPages(nodes);
  dir.SetUserlistPages(users);
  auto node = dir.Open();
  FDNFind f;
  const Walked walked = Walk(*node, f, [&] { return node->FindNodes(f, 1, 1); });
  EXPECT_EQ(walked.addresses.size(), static_cast<std::size_t>(kEntries));
  EXPECT_EQ(walked.error, 0);
  const Walked named = Walk(*node, f, [&] { return node->FindSysop(f, "Sysop_"); });
  EXPECT_EQ(named.refs.size(), static_cast<std::size_t>(kEntries));
  EXPECT_EQ(named.error, 0);
}

}  // namespace
