// Search benchmark on a generated nodelist of 200,000 entries (2,000 nets of 99 nodes, one node
// with 100 points, the rest of the count in a second zone's nodes), compiled with fan-out 32:
//  - FindNode of a random existing address;
//  - a whole FindPoints walk (first point 1, then FindNext to the end) of the node with 100
//    points;
//  - FindSysop of a random existing sysop name.
// Counters: index pages fetched per operation beyond the resident root pages (counted by the
// lookup hooks, which every other page fetch passes and which answer none themselves), and the
// depth of the index searched.
// The *Cached benchmarks run the same operations on an FDNCachedNode whose budget holds both
// indices, warmed by fetching every page once: their counter is the file reads per operation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <kestrel/nodelist/cached_node.h>
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/files.h"
#include "test_support/search_fixture.h"
#include "writer/nodelist_writer.h"

namespace {

constexpr std::uint32_t kEntries = 200000;
constexpr std::uint16_t kPoints = 100;
// The boss node also exists as an ordinary entry: the loop in Shared generates 1:1000/1 at i =
// 98901, since 98901 / 99 = 999 with no remainder.
const fdtest::Address kPointBoss = {1, 1000, 1, 0};

// The number makes each sysop name unique, so a name search has exactly one entry to find. The
// other texts are kept to one character and the flags empty.
fdtest::System Generated(const fdtest::Address& address, std::uint32_t number) {
  fdtest::System system;
  system.address = address;
  // Single-character assignments keep GCC 12's -Wrestrict false positive away.
  system.sysop.assign("Sysop_");
  system.sysop.append(std::to_string(number));
  system.systemName.assign(1, 'S');
  system.location.assign(1, 'T');
  system.phone.assign(1, '-');
  system.flags.clear();
  return system;
}

// Everything the benchmarks share: the nodelist on disk, one counting reader, one warmed caching
// reader, and the keys to search for. A failed open throws, so no benchmark runs against a reader
// that did not open.
struct Shared {
  Shared() {
    fdtest::Nodelist list;
    std::uint32_t number = 0;
    // The points come first and take numbers 0 to 99; the first ordinary node therefore gets
    // number 100. They are not added to addresses, so the FindNode benchmarks look up only entries
    // with point 0.
    for (std::uint16_t p = 1; p <= kPoints; ++p) {
      fdtest::Address point = kPointBoss;
      point.point = p;
      list.systems.push_back(Generated(point, number++));
    }
    for (std::uint32_t i = 0; list.systems.size() < kEntries; ++i) {
      // Zone 1 fills up first: 2,000 nets of 99 nodes are 198,000 entries. i = 198000 then gives
      // 2:1/1, and the remaining 1,900 entries end at 2:20/19. The casts are needed because braces
      // reject a narrowing conversion.
      const fdtest::Address a = {static_cast<std::uint16_t>(1 + i / 198000),
                                 static_cast<std::uint16_t>(1 + (i / 99) % 2000),
                                 static_cast<std::uint16_t>(1 + i % 99), 0};
      list.systems.push_back(Generated(a, number++));
      addresses.push_back(a);
    }
    written = fdtest::WriteNodelist(dir.path(), list);
    node = std::make_unique<kestrel_test::CountingNode>(
        dir.path().c_str(),
        static_cast<std::uint16_t>(FrontDoorNode::NoLockFile | FrontDoorNode::Closed));
    if (node->Open() == 0) throw std::runtime_error("the generated nodelist does not open");
    for (const fdtest::System& s : list.systems) {
      std::string name = s.sysop;
      // Index 5 is the underscore of "Sysop_": the list is written with "Sysop_0", but the search
      // is made for "Sysop 0".
      name[5] = ' ';
      names.push_back(name);
    }
    cached = std::make_unique<FDNCachedNode>(
        dir.path().c_str(), "",
        static_cast<std::uint16_t>(FrontDoorNode::NoLockFile | FrontDoorNode::Closed), 0);
    // The budget, 32 MiB, is set before the warming below, so that the pages fetched there can
    // stay in the cache.
    cached->SetCacheBudget(std::size_t{32} << 20);
    if (cached->Open() == 0) throw std::runtime_error("the generated nodelist does not open");
    Warm(fdn::kNodelistPageSize, &FrontDoorNode::ReadNodelistPage, "/NODELIST.FDX");
    Warm(fdn::kUserlistPageSize, &FrontDoorNode::ReadUserlistPage, "/USERLIST.FDX");
  }
  // Fetches pages through the caching reader for their effect on its cache alone; the buffer is
  // overwritten each time and never looked at. The page count comes from the file's size, and the
  // loop starts at page 1.
  void Warm(std::size_t pageSize, int (FrontDoorNode::*fetch)(std::uint8_t*, std::uint32_t),
            const char* name) {
    const std::size_t pages = kestrel_test::ReadFile(dir.path() + name).size() / pageSize;
    std::vector<std::uint8_t> buffer(pageSize);
    for (std::uint32_t page = 1; page < pages; ++page) (cached.get()->*fetch)(buffer.data(), page);
  }
  // Declared first, so it is destroyed last, after both readers that were opened on the directory.
  kestrel_test::TempDir dir;
  fdtest::WrittenNodelist written;
  std::unique_ptr<kestrel_test::CountingNode> node;
  std::unique_ptr<FDNCachedNode> cached;
  std::vector<fdtest::Address> addresses;
  std::vector<std::string> names;
};

// Built on the first call and kept until exit. The library calls a benchmark function several
// times while it settles the iteration count, and this way the 200,000 entries are written only
// once, outside the timed loops.
Shared& Data() {
  static Shared shared;
  return shared;
}

// Call it after the timed loop, when iterations() holds the final count. The depth is what the
// writer reported for the index, not something measured by the searches.
void Report(benchmark::State& state, std::int64_t fetches, int depth) {
  state.counters["pages_per_op"] =
      benchmark::Counter(static_cast<double>(fetches) / static_cast<double>(state.iterations()));
  state.counters["depth"] = depth;
}

void BM_FindNode(benchmark::State& state) {
  Shared& data = Data();
  // A fixed seed repeats the same addresses in every run, and BM_FindNodeCached uses the same one,
  // so both measure the same searches. The draw itself is inside the timed loop.
  std::mt19937 rng(1);
  // The counter runs on across benchmarks that share the reader, so only the difference from here
  // counts.
  const std::int64_t before = data.node->nodelistFetches;
  for (auto _ : state) {
    const fdtest::Address& a = data.addresses[rng() % data.addresses.size()];
    FDNFind find;
    if (data.node->FindNode(find, a.zone, a.net, a.node, a.point) != 0) {
      state.SkipWithError("an existing address was not found");
      // SkipWithError only marks the run as failed; the loop has to be left explicitly.
      break;
    }
    benchmark::DoNotOptimize(find.recordRef);
  }
  Report(state, data.node->nodelistFetches - before, data.written.nodelistDepth);
}

void BM_FindPointsWalk(benchmark::State& state) {
  Shared& data = Data();
  const std::int64_t before = data.node->nodelistFetches;
  for (auto _ : state) {
    FDNFind find;
    int points = 0;
    // One operation is 101 calls: FindPoints for point 1, 99 FindNext calls that find the others,
    // and a last one whose nonzero result ends the walk.
    for (int r = data.node->FindPoints(find, kPointBoss.zone, kPointBoss.net, kPointBoss.node, 1);
         r == 0; r = data.node->FindNext(find)) {
      ++points;
    }
    // A walk that stops early would look fast, so the number of points is checked on every
    // iteration.
    if (points != kPoints) {
      state.SkipWithError("the walk did not report every point");
      break;
    }
  }
  Report(state, data.node->nodelistFetches - before, data.written.nodelistDepth);
  state.counters["points"] = kPoints;
}

void BM_FindSysop(benchmark::State& state) {
  Shared& data = Data();
  std::mt19937 rng(2);
  const std::int64_t before = data.node->userlistFetches;
  for (auto _ : state) {
    FDNFind find;
    if (data.node->FindSysop(find, data.names[rng() % data.names.size()].c_str()) != 0) {
      state.SkipWithError("an existing sysop was not found");
      break;
    }
    benchmark::DoNotOptimize(find.recordRef);
  }
  Report(state, data.node->userlistFetches - before, data.written.userlistDepth);
}

void ReportReads(benchmark::State& state, std::uint64_t before) {
  const std::uint64_t reads = Data().cached->CacheCounts().fileReads - before;
  state.counters["file_reads_per_op"] =
      benchmark::Counter(static_cast<double>(reads) / static_cast<double>(state.iterations()));
}

void BM_FindNodeCached(benchmark::State& state) {
  Shared& data = Data();
  FDNCachedNode& node = *data.cached;
  std::mt19937 rng(1);
  // Taken after Data() has returned, so the reads made by opening and warming are left out.
  const std::uint64_t before = node.CacheCounts().fileReads;
  for (auto _ : state) {
    const fdtest::Address& a = data.addresses[rng() % data.addresses.size()];
    FDNFind find;
    if (node.FindNode(find, a.zone, a.net, a.node, a.point) != 0) {
      state.SkipWithError("an existing address was not found");
      break;
    }
    benchmark::DoNotOptimize(find.recordRef);
  }
  ReportReads(state, before);
}

// Timed per point: the time shown is that of one point of the walk.
void BM_FindPointsWalkCached(benchmark::State& state) {
  Shared& data = Data();
  FDNCachedNode& node = *data.cached;
  const std::uint64_t before = node.CacheCounts().fileReads;
  for (auto _ : state) {
    FDNFind find;
    int points = 0;
    for (int r = node.FindPoints(find, kPointBoss.zone, kPointBoss.net, kPointBoss.node, 1); r == 0;
         r = node.FindNext(find)) {
      ++points;
    }
    if (points != kPoints) {
      state.SkipWithError("the walk did not report every point");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  // The rate is points per second, and the inversion turns it into seconds per point: a walk of 5
  // microseconds gives 5e-8, printed as 50n. The file reads reported below remain per whole walk.
  state.counters["ns_per_point"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPoints),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ReportReads(state, before);
}

void BM_FindSysopCached(benchmark::State& state) {
  Shared& data = Data();
  FDNCachedNode& node = *data.cached;
  std::mt19937 rng(2);
  const std::uint64_t before = node.CacheCounts().fileReads;
  for (auto _ : state) {
    FDNFind find;
    if (node.FindSysop(find, data.names[rng() % data.names.size()].c_str()) != 0) {
      state.SkipWithError("an existing sysop was not found");
      break;
    }
    benchmark::DoNotOptimize(find.recordRef);
  }
  ReportReads(state, before);
}

}  // namespace

// Registering runs nothing: the nodelist is generated by whichever selected benchmark first calls
// Data().
BENCHMARK(BM_FindNode);
BENCHMARK(BM_FindPointsWalk);
BENCHMARK(BM_FindSysop);
BENCHMARK(BM_FindNodeCached);
BENCHMARK(BM_FindPointsWalkCached);
BENCHMARK(BM_FindSysopCached);

BENCHMARK_MAIN();
