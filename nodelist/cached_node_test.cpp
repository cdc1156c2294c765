// The page cache: every walk and every name search answers as the uncached object does, with the
// default budget, with a budget that forces evictions and with none; Close and Open empty it, so a
// reopened nodelist answers from its new files; a damaged index is judged as without a cache.
#include <kestrel/nodelist/cached_node.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "nodelist/allocation.h"
#include "nodelist/layout.h"
#include "test_support/files.h"
#include "test_support/random_lists.h"
#include "test_support/search_fixture.h"
#include "test_support/child_process.h"

namespace {

using kestrel_test::Address;
using kestrel_test::AddressOf;
using kestrel_test::SearchDir;
using Addresses = std::vector<Address>;

// What a walk or search reported: each entry's address and record reference, then the error.
struct Answer {
  std::vector<std::pair<Address, std::uint32_t>> entries;
  std::int16_t error = 0;
  friend bool operator==(const Answer&, const Answer&) = default;
};

template <class Start>
Answer Collect(FrontDoorNode& node, Start start) {
  Answer answer;
  node.ClearError();
  FDNFind find;
  if (start(find) == 0) {
    answer.entries.emplace_back(AddressOf(find), find.recordRef);
    while (answer.entries.size() < 100000 && node.FindNext(find) == 0) {
      answer.entries.emplace_back(AddressOf(find), find.recordRef);
    }
  }
  answer.error = node.GetError();
  return answer;
}

// Every walk over every zone, net and node of the list, every exact address, and the name search
// of every sysop name and of prefixes of it.
std::vector<Answer> EveryAnswer(FrontDoorNode& node, const fdtest::Nodelist& list) {
  std::vector<Answer> answers;
  for (std::uint16_t after : std::vector<std::uint16_t>{0, 2, 4}) {
    answers.push_back(Collect(node, [&](FDNFind& f) { return node.FindZones(f, after); }));
  }
  std::set<std::pair<std::uint16_t, std::uint16_t>> nets;
  std::set<Address> nodes;
  std::set<std::string> names;
  for (const fdtest::System& s : list.systems) {
    const Address& a = s.address;
    nets.insert({a.zone, a.net});
    nodes.insert({a.zone, a.net, a.node, 0});
    std::string name = s.sysop;
    std::replace(name.begin(), name.end(), '_', ' ');
    names.insert(name);
    names.insert(name.substr(0, 3) + "_");
    answers.push_back(Collect(
        node, [&](FDNFind& f) { return node.FindNode(f, a.zone, a.net, a.node, a.point); }));
  }
  for (std::uint16_t zone : std::vector<std::uint16_t>{1, 2, 3, 4, 5, 8}) {
    answers.push_back(Collect(node, [&](FDNFind& f) { return node.FindNets(f, zone); }));
    answers.push_back(Collect(node, [&](FDNFind& f) { return node.FindNets(f, zone, 12); }));
  }
  for (const auto& [zone, net] : nets) {
    answers.push_back(Collect(node, [&](FDNFind& f) { return node.FindNodes(f, zone, net); }));
    answers.push_back(Collect(node, [&](FDNFind& f) { return node.FindNodes(f, zone, net, 150); }));
  }
  for (const Address& n : nodes) {
    answers.push_back(
        Collect(node, [&](FDNFind& f) { return node.FindPoints(f, n.zone, n.net, n.node, 1); }));
    answers.push_back(
        Collect(node, [&](FDNFind& f) { return node.FindPoints(f, n.zone, n.net, n.node); }));
  }
  for (const std::string& name : names) {
    answers.push_back(Collect(node, [&](FDNFind& f) { return node.FindSysop(f, name.c_str()); }));
  }
  answers.push_back(Collect(node, [&](FDNFind& f) { return node.FindSysop(f, "_"); }));
  return answers;
}

// A random list with random sysop names, built with the given fan-out for both indices.
fdtest::Nodelist RandomList(std::uint32_t seed, int fanout, std::size_t size = 3000) {
  fdtest::Nodelist list = kestrel_test::ListOf(kestrel_test::RandomAddresses(seed, size), fanout);
  list.userlistFanout = fanout;
  const std::vector<std::string> names = kestrel_test::RandomNames(seed, list.systems.size());
  for (std::size_t i = 0; i < names.size(); ++i) list.systems[i].sysop = names[i];
  return list;
}

FDNCachedNode* Opened(std::unique_ptr<FDNCachedNode>& holder, const SearchDir& dir,
                      std::size_t budget, std::uint16_t opts = 0) {
  holder = std::make_unique<FDNCachedNode>(
      dir.dir.path().c_str(), "",
      static_cast<std::uint16_t>(opts | FrontDoorNode::NoLockFile | FrontDoorNode::Closed), 0);
  holder->SetCacheBudget(budget);
  holder->Open();
  return holder.get();
}

// The cost of one cached page of either index, links included, is below this.
constexpr std::size_t kPageCost = fdn::kUserlistPageSize + 64;

TEST(CachedNode, AnswersAsTheUncachedObjectOnRandomNodelists) {
  struct Case {
    std::uint32_t seed;
    int fanout;
    std::uint16_t opts;
  };
  const std::uint16_t onDemand =
      FrontDoorNode::NodelistIdxOnDemand | FrontDoorNode::UserlistIdxOnDemand;
  const std::uint16_t noRoots = FrontDoorNode::NoNodelistRoot | FrontDoorNode::NoUserlistRoot;
  for (const Case& c :
       std::vector<Case>{{1, 4, 0}, {2, 5, onDemand}, {3, 9, noRoots}, {4, 32, 0}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " fan-out " + std::to_string(c.fanout));
    const fdtest::Nodelist list = RandomList(c.seed, c.fanout);
    const SearchDir dir(list);
    auto plain = dir.Open(c.opts);
    ASSERT_FALSE(plain->IsClosed());
    const std::vector<Answer> expected = EveryAnswer(*plain, list);

    // Default budget, one that makes the runs shorter than kRunBytes, a handful of pages
    // (evictions all the time), and none at all.
    for (std::size_t budget :
         {FDNCachedNode::kDefaultBudget, 8 * kPageCost * 12, 6 * kPageCost, std::size_t{0}}) {
      SCOPED_TRACE("budget " + std::to_string(budget));
      std::unique_ptr<FDNCachedNode> holder;
      FDNCachedNode* cached = Opened(holder, dir, budget, c.opts);
      ASSERT_FALSE(cached->IsClosed());
      EXPECT_TRUE(EveryAnswer(*cached, list) == expected);
      EXPECT_LE(cached->CachedBytes(), budget);
      const FDNCachedNode::Counts& counts = cached->CacheCounts();
      if (budget == 0) {
        EXPECT_EQ(cached->CachedPages(), 0u);
        EXPECT_EQ(counts.hits, 0u);
      } else if (budget < FDNCachedNode::kDefaultBudget) {
        EXPECT_LE(cached->CachedPages(), budget / fdn::kNodelistPageSize);
        if (budget == 6 * kPageCost) {
          EXPECT_GT(counts.fileReads, 100u) << "pushed-out pages are read again";
        }
      } else {
        // The whole of both indices fits: every run of pages is read once.
        const auto runs = [&](const char* name, std::size_t pageSize) {
          const std::size_t pages = kestrel_test::ReadFile(dir.dir / name).size() / pageSize;
          const std::size_t perRun = FDNCachedNode::kRunBytes / pageSize;
          return (pages + perRun - 1) / perRun;
        };
        EXPECT_LE(counts.fileReads, runs("NODELIST.FDX", fdn::kNodelistPageSize) +
                                        runs("USERLIST.FDX", fdn::kUserlistPageSize));
        EXPECT_GT(counts.hits, counts.lookups * 99 / 100);
      }
    }
  }
}

TEST(CachedNode, WarmCacheAnswersWithoutReadingTheIndices) {
  const fdtest::Nodelist list = RandomList(7, 4);
  const SearchDir dir(list);
  std::unique_ptr<FDNCachedNode> holder;
  FDNCachedNode* cached = Opened(holder, dir, FDNCachedNode::kDefaultBudget);
  const std::vector<Answer> first = EveryAnswer(*cached, list);
  const std::uint64_t reads = cached->CacheCounts().fileReads;
  EXPECT_GT(cached->CachedPages(), 100u);
  EXPECT_TRUE(EveryAnswer(*cached, list) == first);
  EXPECT_EQ(cached->CacheCounts().fileReads, reads);
}

TEST(CachedNode, ReopenedAfterTheFilesChangedAnswersFromTheNewFiles) {
  const fdtest::Nodelist before = RandomList(11, 5, 2000);
  // The same pages hold other entries afterwards: every address moved to the next net up.
  fdtest::Nodelist after = before;
  for (fdtest::System& s : after.systems)
    s.address.net = static_cast<std::uint16_t>(s.address.net + 1);
  std::reverse(after.systems.begin(), after.systems.end());  // other records and names
  for (std::size_t i = 0; i < after.systems.size(); ++i) {
    after.systems[i].sysop = before.systems[i].sysop;
  }

  const SearchDir dir(before);
  std::unique_ptr<FDNCachedNode> holder;
  FDNCachedNode* cached = Opened(holder, dir, FDNCachedNode::kDefaultBudget);
  const std::vector<Answer> old = EveryAnswer(*cached, before);
  ASSERT_GT(cached->CachedPages(), 0u);

  // Closed, rewritten, opened again.
  cached->Close();
  EXPECT_EQ(cached->CachedPages(), 0u) << "Close empties the cache";
  fdtest::WriteNodelist(dir.dir.path(), after);
  ASSERT_EQ(cached->Open(), 1);
  auto plain = dir.Open();
  const std::vector<Answer> expected = EveryAnswer(*plain, after);
  ASSERT_FALSE(expected == old) << "the test needs files that answer differently";
  EXPECT_TRUE(EveryAnswer(*cached, after) == expected);

  // Rewritten while open, then opened again without a Close in between. On Windows the files
  // held open deny writing, so there is no such rewrite.
  if (kestrel_test::OnWindows()) {
    EXPECT_THROW(fdtest::WriteNodelist(dir.dir.path(), before), std::runtime_error);
    return;
  }
  fdtest::WriteNodelist(dir.dir.path(), before);
  ASSERT_GT(cached->CachedPages(), 0u);
  ASSERT_EQ(cached->Open(), 1);
  EXPECT_TRUE(EveryAnswer(*cached, before) == old);
}

// One net of count nodes 1 to count, each with points 1 to points, in trees of fan-out 32.
fdtest::Nodelist OneNet(std::uint16_t count, std::uint16_t points) {
  Addresses addresses;
  for (std::uint16_t n = 1; n <= count; ++n) {
    for (std::uint16_t p = 0; p <= points; ++p) addresses.push_back({1, 1, n, p});
  }
  return kestrel_test::ListOf(addresses);
}

// On the cached object a search works in the page the object lends (it takes no page buffer of
// its own), and a step that stays on its leaf asks the cache for nothing: a walk of 400 points
// asks only for the pages of the descent and of the few leaves it crosses into.
TEST(CachedNode, SearchesTakeNoBufferAndStepsWithinTheLeafAskForNoPage) {
  const fdtest::Nodelist list = OneNet(3, 400);
  const SearchDir dir(list);
  auto plain = dir.Open();
  const Answer expected =
      Collect(*plain, [&](FDNFind& f) { return plain->FindPoints(f, 1, 1, 2, 1); });
  ASSERT_EQ(expected.entries.size(), 400u);

  std::unique_ptr<FDNCachedNode> holder;
  FDNCachedNode* cached = Opened(holder, dir, FDNCachedNode::kDefaultBudget);
  int buffers = 0;
  fdn::SetAllocationFailure([&buffers](std::size_t size) {
    if (size == fdn::kNodelistPageSize || size == fdn::kUserlistPageSize) ++buffers;
    return false;
  });
  const Answer answer =
      Collect(*cached, [&](FDNFind& f) { return cached->FindPoints(f, 1, 1, 2, 1); });
  FDNFind name;
  cached->FindSysop(name, "_");
  cached->FindNext(name);
  fdn::SetAllocationFailure(nullptr);
  EXPECT_TRUE(answer == expected);
  EXPECT_EQ(buffers, 0);
  // 400 points fill at least 13 leaves; each leaf crossed costs a climb and a descent.
  EXPECT_LE(cached->CacheCounts().lookups, 60u);
}

// An index file larger than a quarter of the budget is read a page at a time where searches are
// scattered, and in longer reads, up to whole runs, along a walk.
TEST(CachedNode, ReadsStartSmallAndGrowAlongAWalk) {
  const fdtest::Nodelist list = OneNet(6000, 3);  // 24,000 entries, about 760 pages
  const SearchDir dir(list);
  const std::size_t budget = 1u << 20;
  const std::size_t fileBytes = kestrel_test::ReadFile(dir.dir / "NODELIST.FDX").size();
  ASSERT_GT(fileBytes, budget / 4);
  auto plain = dir.Open();

  std::unique_ptr<FDNCachedNode> holder;
  FDNCachedNode* cached = Opened(holder, dir, budget);
  for (std::uint16_t n : {std::uint16_t{100}, std::uint16_t{1500}, std::uint16_t{3000},
                          std::uint16_t{4500}, std::uint16_t{5900}}) {
    FDNFind find;
    ASSERT_EQ(cached->FindNode(find, 1, 1, n, 0), 0) << n;
  }
  const std::uint64_t scatteredReads = cached->CacheCounts().fileReads;
  EXPECT_GE(scatteredReads, 5u);
  // A descent of three levels needs two pages below the root for each search.
  EXPECT_LE(cached->CachedPages(), 15u);

  const Answer walk = Collect(*cached, [&](FDNFind& f) { return cached->FindNodes(f, 1, 1); });
  EXPECT_TRUE(walk == Collect(*plain, [&](FDNFind& f) { return plain->FindNodes(f, 1, 1); }));
  const std::size_t pages = fileBytes / fdn::kNodelistPageSize;
  const std::size_t perRun = FDNCachedNode::kRunBytes / fdn::kNodelistPageSize;
  EXPECT_LE(cached->CacheCounts().fileReads - scatteredReads, pages / perRun + 12);
  EXPECT_LE(cached->CachedBytes(), budget);
}

// A run whose memory cannot be had is declined: the object reads the page itself and hands it to
// the store hook, which keeps it once memory can be had again. The answers stay those of the
// uncached object all the while.
TEST(CachedNode, RunsWithoutMemoryAreReadByTheObjectAndStored) {
  const fdtest::Nodelist list = RandomList(5, 4, 1500);
  const SearchDir dir(list);
  auto plain = dir.Open();
  const std::vector<Answer> expected = EveryAnswer(*plain, list);
  std::unique_ptr<FDNCachedNode> holder;
  FDNCachedNode* cached = Opened(holder, dir, 24 * kPageCost);
  struct Rule {
    explicit Rule(std::function<bool(std::size_t)> fails) {
      fdn::SetAllocationFailure(std::move(fails));
    }
    ~Rule() { fdn::SetAllocationFailure(nullptr); }
  };
  // The searches' own work buffers, of a page each, are left alone.
  const auto cacheMemory = [](std::size_t size) {
    return size != fdn::kNodelistPageSize && size != fdn::kUserlistPageSize;
  };
  std::size_t asked = 0;
  {
    const Rule everyThird([&](std::size_t size) { return cacheMemory(size) && ++asked % 3 == 0; });
    EXPECT_TRUE(EveryAnswer(*cached, list) == expected);
  }
  EXPECT_GT(asked, 10u) << "the cache's runs are taken through the allocation rule";
  EXPECT_GT(cached->CachedPages(), 0u);
  EXPECT_LE(cached->CachedBytes(), cached->CacheBudget());
  {
    const Rule none(cacheMemory);
    cached->EmptyCache();
    EXPECT_TRUE(EveryAnswer(*cached, list) == expected);
    EXPECT_EQ(cached->CachedPages(), 0u) << "no memory, nothing cached";
  }
}

TEST(CachedNode, DamagedPagesAreJudgedAsWithoutACache) {
  using kestrel_test::N;
  using kestrel_test::NodePage;
  // Page 2 is a leaf; page 1's right child 9 lies past the end of the file, page 3 has 40 entries.
  NodePage root;
  root.leftChild = 2;
  root.entries = {N(2, 5, 0, 0, 3), N(2, 9, 0, 0, 9)};
  NodePage leaf;
  leaf.entries = {N(2, 1, 1)};
  NodePage tooFull;
  tooFull.entries = {N(2, 6, 1)};
  tooFull.countOverride = 40;
  const SearchDir dir;
  dir.SetNodelistPages({root, leaf, tooFull});
  const std::uint16_t noRoot = FrontDoorNode::NoNodelistRoot;
  auto plain = dir.Open(noRoot);
  std::unique_ptr<FDNCachedNode> holder;
  FDNCachedNode* cached = Opened(holder, dir, FDNCachedNode::kDefaultBudget, noRoot);
  for (const Address& a : Addresses{{2, 1, 1, 0}, {2, 6, 1, 0}, {2, 9, 5, 0}, {2, 5, 0, 0}}) {
    SCOPED_TRACE(std::to_string(a.net) + "/" + std::to_string(a.node));
    for (int round = 0; round < 2; ++round) {  // from the file, then from the cache
      const auto find = [&](FrontDoorNode& node) {
        return Collect(node,
                       [&](FDNFind& f) { return node.FindNode(f, a.zone, a.net, a.node, 0); });
      };
      EXPECT_TRUE(find(*cached) == find(*plain));
    }
  }
  EXPECT_EQ(Collect(*cached, [&](FDNFind& f) { return cached->FindNode(f, 2, 6, 1, 0); }).error,
            FrontDoorNode::NodelistIdxEmpty);
}

}  // namespace
