// The exact lookup, the walks over zones, nets, nodes and points, FindNext and its checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_support/random_lists.h"
#include "test_support/search_fixture.h"
#include "platform/platform.h"

namespace {

using kestrel_test::Address;
using kestrel_test::AddressOf;
using kestrel_test::Collect;
using kestrel_test::SearchDir;
using Addresses = std::vector<Address>;
using kestrel_test::ListOf;
using kestrel_test::RandomAddresses;

// A handle whose Accept takes the entries a predicate chooses.
class ChoosyFind : public FDNFind {
 public:
  // The predicate is copied into the handle, but whatever its lambda captured by reference must
  // outlive the handle.
  explicit ChoosyFind(std::function<bool(const Address&)> take) : take_(std::move(take)) {}
  // A walk calls this once the handle already stands on the candidate, so the handle's own fields
  // give the address to judge. Returning 0 does not end the walk; it goes on to the next candidate
  // within the same call.
  int Accept() override { return take_(AddressOf(*this)) ? 1 : 0; }

 private:
  std::function<bool(const Address&)> take_;
};

// --- Examples --------------------------------------------------------------------------------

const Addresses kSmallNet = {
    {1, 1, 0, 0},  {2, 2, 0, 0}, {2, 5, 0, 0}, {2, 5, 1, 0}, {2, 5, 7, 0}, {2, 5, 7, 1},
    {2, 5, 7, 2},  {2, 5, 7, 5}, {2, 5, 9, 0}, {2, 9, 0, 0}, {2, 9, 3, 0}, {2, 10, 1, 1},
    {2, 10, 2, 0}, {3, 3, 0, 0}, {4, 1, 1, 0}, {4, 4, 0, 0}, {6, 7, 1, 0},
};

TEST(Walks, ExamplesOfEachWalk) {
  SearchDir dir(ListOf(kSmallNet, 2));
  auto node = dir.Open();
  ASSERT_FALSE(node->IsClosed());
  // One handle serves all the walks below. Each Find operation sets the kind, clears atEnd and
  // restarts the step count, so nothing of an earlier walk carries over.
  FDNFind f;
  // Zone 4 starts below its own entry and is still found; zone 6 has no entry and is passed over.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindZones(f); }),
            (Addresses{{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}, {4, 4, 0, 0}}));
  // The last FindNext looks past zone 4 and lands on 6:7/1. Net 7 is not below 6, so a zone entry
  // 6:6/0 would already have been met and no lookup is made. The next descent, past zone 6, finds
  // nothing and the walk ends.
  EXPECT_EQ(f.atEnd, 1);
  // The number given to FindZones and FindNets is exclusive: the search starts after it, so zone 2
  // itself is not reported.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindZones(f, 2); }),
            (Addresses{{3, 3, 0, 0}, {4, 4, 0, 0}}));
  // The zone's own entry is one of its nets.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindNets(f, 2); }),
            (Addresses{{2, 2, 0, 0}, {2, 5, 0, 0}, {2, 9, 0, 0}}));
  // The descent for 2:5/65535.65535 lands on 2:9/0. Going on from there meets 2:10/1.1, which is
  // no net entry, and then 3:3/0, whose zone ends the walk.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindNets(f, 2, 5); }), (Addresses{{2, 9, 0, 0}}));
  // The host first, the points skipped.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindNodes(f, 2, 5); }),
            (Addresses{{2, 5, 0, 0}, {2, 5, 1, 0}, {2, 5, 7, 0}, {2, 5, 9, 0}}));
  // The first node is inclusive and need not exist: the search for 2:5/2 lands on 2:5/7. The next
  // step meets point 2:5/7.1, so the walk descends afresh for node 8 and lands on 2:5/9.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindNodes(f, 2, 5, 2); }),
            (Addresses{{2, 5, 7, 0}, {2, 5, 9, 0}}));
  // The step after 2:9/3 meets a point of the next net, whose node has no entry: the walk of
  // net 2:9 ends there rather than going on with the nodes of net 2:10.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindNodes(f, 2, 9); }),
            (Addresses{{2, 9, 0, 0}, {2, 9, 3, 0}}));
  // The export's walk from point 1, and from point 0 with the node itself first.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindPoints(f, 2, 5, 7, 1); }),
            (Addresses{{2, 5, 7, 1}, {2, 5, 7, 2}, {2, 5, 7, 5}}));
  EXPECT_EQ(f.atEnd, 1);
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindPoints(f, 2, 5, 7); }),
            (Addresses{{2, 5, 7, 0}, {2, 5, 7, 1}, {2, 5, 7, 2}, {2, 5, 7, 5}}));
  // Point 3 has no entry, so the descent lands on the next one, point 5. The step after it reaches
  // 2:5/9, another node, and the walk ends.
  EXPECT_EQ(Collect(*node, f, [&] { return node->FindPoints(f, 2, 5, 7, 3); }),
            (Addresses{{2, 5, 7, 5}}));
}

TEST(Walks, WalksThatFindNothingEndWithAtEndSet) {
  SearchDir dir(ListOf(kSmallNet));
  auto node = dir.Open();
  struct Case {
    const char* what;
    std::function<int(FDNFind&)> start;
  };
  // Most of these searches do land on an entry, but one outside the range asked for: nets of zone
  // 5 land on 6:7/1, nodes of 2:6 on 2:9/0, points of 2:5/8 on 2:5/9. The comparison with the
  // requested zone, net or node must turn that into an end. Only the search for 9:9/9 has no entry
  // after it at once.
  const std::vector<Case> cases = {
      {"no zone above", [&](FDNFind& f) { return node->FindZones(f, 4); }},
      {"no such zone's nets", [&](FDNFind& f) { return node->FindNets(f, 5); }},
      {"no node in the net", [&](FDNFind& f) { return node->FindNodes(f, 2, 6); }},
      {"nodes past the last", [&](FDNFind& f) { return node->FindNodes(f, 2, 9, 4); }},
      {"node without points or entry", [&](FDNFind& f) { return node->FindPoints(f, 2, 5, 8); }},
      {"node without points", [&](FDNFind& f) { return node->FindPoints(f, 2, 5, 9, 1); }},
      {"past the index's end", [&](FDNFind& f) { return node->FindPoints(f, 9, 9, 9); }},
  };
  for (const Case& c : cases) {
    FDNFind f;
    // Cleared by hand so that the 1 expected below must come from the walk.
    f.atEnd = 0;
    EXPECT_EQ(c.start(f), 1) << c.what;
    EXPECT_EQ(f.atEnd, 1) << c.what;
  }
}

TEST(Walks, FindNodeIsExactAndEndsAtTheFirstFindNext) {
  SearchDir dir(ListOf(kSmallNet));
  auto node = dir.Open();
  FDNFind f;
  // Neither 0 nor 1, so that a write of either value by FindNode would show.
  f.atEnd = 7;
  EXPECT_EQ(node->FindNode(f, 2, 5, 7, 2), 0);
  EXPECT_EQ(AddressOf(f), (Address{2, 5, 7, 2}));
  // Index 6 is the place of 2:5/7.2 in kSmallNet, counted from 0; the references stand in the
  // order of the list.
  EXPECT_EQ(f.recordRef, dir.written.refs[6]);
  EXPECT_EQ(f.atEnd, 7);  // neither cleared nor set
  // The search lands on 2:5/7.5, the next entry. A walk would take it, but an exact lookup counts
  // a neighbour as not found.
  EXPECT_EQ(node->FindNode(f, 2, 5, 7, 3), 1);
  EXPECT_EQ(node->FindNode(f, 9, 9, 9, 9), 1);
  EXPECT_EQ(f.atEnd, 7);
  // Looked up again because the failed lookups may have moved the handle. FindNext has no case for
  // this kind, so its default branch sets atEnd without searching.
  ASSERT_EQ(node->FindNode(f, 2, 5, 7, 2), 0);
  EXPECT_EQ(node->FindNext(f), 1);
  EXPECT_EQ(f.atEnd, 1);
  ChoosyFind refuse([](const Address&) { return false; });
  EXPECT_EQ(node->FindNode(refuse, 2, 5, 7, 2), 1);
}

// Refused entries are passed over inside the first call. For the nodes of 2:5 the descents start
// at 0, 1, 2, 8 and 10, landing on nodes 0, 1, 7 and 9 and at last on 2:9/0, which ends the walk.
TEST(Walks, AcceptThatRefusesEverything) {
  SearchDir dir(ListOf(kSmallNet, 3));
  auto node = dir.Open();
  const std::vector<std::function<int(FDNFind&)>> walks = {
      [&](FDNFind& f) { return node->FindZones(f); },
      [&](FDNFind& f) { return node->FindNets(f, 2); },
      [&](FDNFind& f) { return node->FindNodes(f, 2, 5); },
      [&](FDNFind& f) { return node->FindPoints(f, 2, 5, 7); },
  };
  for (const auto& walk : walks) {
    ChoosyFind f([](const Address&) { return false; });
    EXPECT_EQ(walk(f), 1);
    EXPECT_EQ(f.atEnd, 1);
  }
}

TEST(Walks, ClosedObjectAnswersWithErrorTwentyNine) {
  FrontDoorNode closed;
  const std::vector<std::function<int(FDNFind&)>> finds = {
      [&](FDNFind& f) { return closed.FindZones(f); },
      [&](FDNFind& f) { return closed.FindNets(f, 2); },
      [&](FDNFind& f) { return closed.FindNodes(f, 2, 5); },
      [&](FDNFind& f) { return closed.FindPoints(f, 2, 5, 7); },
      [&](FDNFind& f) { return closed.FindSysop(f, "John Doe"); },
  };
  for (const auto& find : finds) {
    FDNFind f;
    // Set to a nonzero value, as a refused find has to clear the reference.
    f.recordRef = 5;
    f.atEnd = 0;
    closed.ClearError();
    EXPECT_EQ(find(f), 1);
    EXPECT_EQ(closed.GetError(), FrontDoorNode::NodelistClosed);
    EXPECT_EQ(f.owner, &closed);
    EXPECT_EQ(f.recordRef, 0u);
    EXPECT_EQ(f.atEnd, 1);
  }
  FDNFind f;
  f.atEnd = 0;
  // Unlike the walks, FindNode leaves atEnd alone on a closed object too.
  EXPECT_EQ(closed.FindNode(f, 2, 5, 7, 0), 1);
  EXPECT_EQ(f.owner, &closed);
  EXPECT_EQ(f.atEnd, 0);
  f.recordRef = 5;
  closed.ClearError();
  // FindNext tests for a closed object before it looks at stamp and owner, so the error is
  // NodelistClosed and not StaleFind.
  EXPECT_EQ(closed.FindNext(f), 1);
  EXPECT_EQ(closed.GetError(), FrontDoorNode::NodelistClosed);
  EXPECT_EQ(f.recordRef, 0u);
  EXPECT_EQ(f.atEnd, 0);
}

// Node and point 65535 are the last numbers: the walk ends after them instead of starting over.
TEST(Walks, NumberSixtyFiveThousandFiveHundredThirtyFiveEndsTheWalk) {
  const Addresses list = {{1, 1, 0, 0},     {1, 1, 3, 0},         {1, 1, 65535, 0},
                          {1, 1, 65535, 1}, {1, 1, 65535, 65535}, {1, 2, 0, 0}};
  // In this list 65535 + 1 would wrap to 0 in sixteen bits and lead back to 1:1/0. The node walk
  // meets point 1:1/65535.1, finds that no node number can follow, and stops.
  SearchDir dir(ListOf(list, 2));
  auto node = dir.Open();
  FDNFind f;
  EXPECT_EQ(Collect(
                *node, f, [&] { return node->FindNodes(f, 1, 1); }, 20),
            (Addresses{{1, 1, 0, 0}, {1, 1, 3, 0}, {1, 1, 65535, 0}}));
  EXPECT_EQ(Collect(
                *node, f, [&] { return node->FindPoints(f, 1, 1, 65535, 1); }, 20),
            (Addresses{{1, 1, 65535, 1}, {1, 1, 65535, 65535}}));
  // Refusing every entry makes the walks go on with number + 1 until they run out.
  ChoosyFind refuse([](const Address&) { return false; });
  EXPECT_EQ(node->FindNodes(refuse, 1, 1, 65535), 1);
  EXPECT_EQ(node->FindPoints(refuse, 1, 1, 65535, 65535), 1);
  // Here the descents start at points 0, 1 and 2; the last lands on point 65535, after which no
  // start is left.
  EXPECT_EQ(node->FindPoints(refuse, 1, 1, 65535), 1);
}

// Entries out of order (a damaged index): the node walk ends instead of going round for ever.
TEST(Walks, EntriesOutOfOrderEndTheNodeWalk) {
  SearchDir dir;
  // The point 1:1/2.1 stands after node 7. A walk that followed it would start again at node 3 and
  // could come back to node 7 without end.
  dir.SetNodelistPages({{.entries = {kestrel_test::N(1, 1, 0), kestrel_test::N(1, 1, 7),
                                     kestrel_test::N(1, 1, 2, 1), kestrel_test::N(1, 1, 9)}}});
  auto node = dir.Open();
  FDNFind f;
  EXPECT_EQ(Collect(
                *node, f, [&] { return node->FindNodes(f, 1, 1); }, 20),
            (Addresses{{1, 1, 0, 0}, {1, 1, 7, 0}}));
  EXPECT_EQ(f.atEnd, 1);
}

// --- Continuing a handle ------------------------------------------------------------------

TEST(FindNext, CopyTakenMidWalkGoesOnLikeTheOriginal) {
  SearchDir dir(ListOf(kSmallNet, 2));
  auto node = dir.Open();
  FDNFind f;
  ASSERT_EQ(node->FindNodes(f, 2, 5), 0);
  ASSERT_EQ(node->FindNext(f), 0);
  // A continuation reads its place from the handle, so a copy is a walk of its own. The original
  // is run to its end first to show that this does not disturb the copy.
  FDNFind copy = f;
  Addresses original;
  while (node->FindNext(f) == 0) original.push_back(AddressOf(f));
  Addresses copied;
  while (node->FindNext(copy) == 0) copied.push_back(AddressOf(copy));
  EXPECT_EQ(original, (Addresses{{2, 5, 7, 0}, {2, 5, 9, 0}}));
  EXPECT_EQ(copied, original);
  // Advance is FindNext on the owner with a copy of the result.
  ASSERT_EQ(node->FindPoints(f, 2, 5, 7, 1), 0);
  // Advance moves f itself as well; the returned handle is a copy of f after the move.
  const FDNFind next = f.Advance();
  EXPECT_EQ(AddressOf(next), (Address{2, 5, 7, 2}));
  EXPECT_EQ(AddressOf(f), (Address{2, 5, 7, 2}));
}

TEST(FindNext, RefusesHandlesOfAnEarlierOpenOrAnotherObject) {
  SearchDir dir(ListOf(kSmallNet));
  std::int64_t now = 1000000;
  // The clock must be in place before Open, because FindNext compares the handle's stamp with the
  // time of opening. The lambda reads now by reference, so changing the variable moves the clock.
  platform::SetClock([&now] { return now; });
  auto node = dir.Open();
  FDNFind f;
  ASSERT_EQ(node->FindPoints(f, 2, 5, 7, 1), 0);
  // Opened again in the same second: still good.
  node->Close();
  ASSERT_EQ(node->Open(), 1);
  // The stamp is refused only when it is less than openTime; equal seconds pass.
  EXPECT_EQ(node->FindNext(f), 0);
  EXPECT_EQ(f.point, 2);
  // Opened again a second later: refused, and the handle is not changed.
  now += 1;
  node->Close();
  ASSERT_EQ(node->Open(), 1);
  node->ClearError();
  const FDNFind before = f;
  EXPECT_EQ(node->FindNext(f), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::StaleFind);
  EXPECT_EQ(f.point, before.point);
  EXPECT_EQ(f.atEnd, 0);
  EXPECT_EQ(f.depth, before.depth);
  // Another object's handle.
  auto other = dir.Open();
  FDNFind g;
  // The clock has not moved since node was reopened, so the stamp of g is not too old and the
  // owner comparison alone refuses it.
  ASSERT_EQ(other->FindPoints(g, 2, 5, 7, 1), 0);
  node->ClearError();
  EXPECT_EQ(node->FindNext(g), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::StaleFind);
  // An empty function brings back the system clock. The override is shared by the whole process,
  // and the lambda refers to a local variable of this test.
  platform::SetClock({});
}

TEST(FindNext, HandleThatNoFindEverSet) {
  SearchDir dir(ListOf(kSmallNet));
  auto node = dir.Open();
  FDNFind fresh;
  EXPECT_EQ(node->FindNext(fresh), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::StaleFind);  // it belongs to no object
  EXPECT_EQ(fresh.Advance().atEnd, 1);                    // no owner: nothing happens
  // An unknown kind is answered with the end.
  FDNFind odd;
  ASSERT_EQ(node->FindNode(odd, 2, 5, 7, 0), 0);
  // A valid stamp and owner carry the handle past the StaleFind check, so the switch is reached
  // with a kind it has no case for.
  odd.kind = 77;
  EXPECT_EQ(node->FindNext(odd), 1);
  EXPECT_EQ(odd.atEnd, 1);
  EXPECT_EQ(node->nodelistFetches, 0);
}

// --- Walks against a plain sorted list -----------------------------------------------------

template <class Keep>
Addresses Filter(const Addresses& all, Keep keep) {
  Addresses kept;
  // copy_if keeps the input order, so the expected lists are in index order only if the given list
  // is sorted.
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept), keep);
  return kept;
}

// Works out by a plain scan what each walk should report. It refers to the caller's list, which
// must outlive it. Zones and nets start after the given number, nodes and points at it, as in the
// Find operations.
struct Model {
  const Addresses& all;
  std::function<bool(const Address&)> take;

  Addresses Zones(std::uint16_t after) const {
    return Filter(all, [&](const Address& a) {
      return a.zone > after && a.net == a.zone && a.node == 0 && a.point == 0 && take(a);
    });
  }
  Addresses Nets(std::uint16_t zone, std::uint16_t after) const {
    return Filter(all, [&](const Address& a) {
      return a.zone == zone && a.net > after && a.node == 0 && a.point == 0 && take(a);
    });
  }
  Addresses Nodes(std::uint16_t zone, std::uint16_t net, std::uint16_t first) const {
    return Filter(all, [&](const Address& a) {
      return a.zone == zone && a.net == net && a.node >= first && a.point == 0 && take(a);
    });
  }
  Addresses Points(const Address& n, std::uint16_t first) const {
    return Filter(all, [&](const Address& a) {
      return a.zone == n.zone && a.net == n.net && a.node == n.node && a.point >= first && take(a);
    });
  }
};

// ASSERT_EQ needs a function returning void, and a failure leaves only this function; the calling
// test goes on.
void CheckEveryWalk(FrontDoorNode& node, const Addresses& all,
                    const std::function<bool(const Address&)>& take) {
  const Model model{all, take};
  ChoosyFind f(take);
  for (std::uint16_t after : std::vector<std::uint16_t>{0, 2, 4}) {
    ASSERT_EQ(Collect(node, f, [&] { return node.FindZones(f, after); }), model.Zones(after));
  }
  std::set<std::pair<std::uint16_t, std::uint16_t>> nets;
  std::set<Address> nodes;
  for (const Address& a : all) {
    // Gathered from all entries, so nets and nodes known only through a point, such as 2:10/1 in
    // kSmallNet, are walked as well.
    nets.insert({a.zone, a.net});
    nodes.insert({a.zone, a.net, a.node, 0});
  }
  for (std::uint16_t zone : std::vector<std::uint16_t>{1, 2, 3, 4, 5, 8}) {
    ASSERT_EQ(Collect(node, f, [&] { return node.FindNets(f, zone); }), model.Nets(zone, 0));
    ASSERT_EQ(Collect(node, f, [&] { return node.FindNets(f, zone, 12); }), model.Nets(zone, 12));
  }
  for (const auto& [zone, net] : nets) {
    SCOPED_TRACE(std::to_string(zone) + ":" + std::to_string(net));
    ASSERT_EQ(Collect(node, f, [&] { return node.FindNodes(f, zone, net); }),
              model.Nodes(zone, net, 0));
    ASSERT_EQ(Collect(node, f, [&] { return node.FindNodes(f, zone, net, 150); }),
              model.Nodes(zone, net, 150));
  }
  for (const Address& n : nodes) {
    SCOPED_TRACE(std::to_string(n.zone) + ":" + std::to_string(n.net) + "/" +
                 std::to_string(n.node));
    ASSERT_EQ(Collect(node, f, [&] { return node.FindPoints(f, n.zone, n.net, n.node, 1); }),
              model.Points(n, 1));
    ASSERT_EQ(Collect(node, f, [&] { return node.FindPoints(f, n.zone, n.net, n.node); }),
              model.Points(n, 0));
  }
}

TEST(WalksProperty, EveryWalkReportsWhatASortedListSays) {
  struct Case {
    std::uint32_t seed;
    int fanout;
  };
  // The same number of entries with a smaller fan-out gives a deeper index, so the walks cross
  // page borders more often.
  for (const Case& c : std::vector<Case>{{1, 4}, {2, 5}, {3, 9}, {4, 32}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " fan-out " + std::to_string(c.fanout));
    const Addresses all = kestrel_test::RandomAddresses(c.seed, 3000);
    SearchDir dir(ListOf(all, c.fanout));
    ASSERT_LE(dir.written.nodelistDepth, 5);
    auto node = dir.Open();
    ASSERT_FALSE(node->IsClosed());
    CheckEveryWalk(*node, all, [](const Address&) { return true; });
    // Every other entry of the index taken.
    std::set<Address> chosen;
    // The list mixes zone, net, node and point entries, so refusals fall on different kinds of
    // entry and in the middle of walks.
    for (std::size_t i = 0; i < all.size(); i += 2) chosen.insert(all[i]);
    CheckEveryWalk(*node, all, [&chosen](const Address& a) { return chosen.count(a) != 0; });
    // A walk that ran past its step bound or met an entry out of order would have raised an error
    // here.
    EXPECT_EQ(node->GetError(), 0);
  }
}

}  // namespace
