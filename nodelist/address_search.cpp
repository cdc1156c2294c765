// Descent and successor step in NODELIST.FDX.
//
// The descent goes from a start page (the root) to the entry with a given address key, or to the
// first entry after the place where the key would stand, recording its way down in the handle's
// path. On every level above the current one the path's slot names the entry that follows the
// subtree below it in key order, or equals the page's count when no entry of that page follows.
// The step moves a handle to the next entry in key order from that path alone, fetching the pages
// on the path again as it needs them.
//
// A damaged tree (a page with no entries or more than 32, a child page 0, a child that already
// stands on the path, a tree deeper than the path's five levels, a slot outside its page) ends the
// operation with error 23; nothing is read outside a page and nothing written outside the path.
#include <cstring>

#include "nodelist/search_common.h"

namespace {

using fdn::kNodelistEntrySize;

const std::uint8_t* NodeEntry(const std::uint8_t* page, int i) {
  return fdn::EntryAt(page, kNodelistEntrySize, i);
}

// Runs the step on a page already in hand and settles the handle: 0 moved, 1 no further entry.
int FinishStep(FrontDoorNode& self, FDNFind& find, std::uint8_t* page) {
  const fdn::PathStep step = fdn::StepPath(self, find, fdn::kNodelistTree, page);
  fdn::MarkWorked(self, find);
  if (step == fdn::PathStep::Damaged) {
    find.depth = 0;
    self.OnError(FrontDoorNode::NodelistIdxEmpty);
    return 1;
  }
  if (step == fdn::PathStep::None) return 1;
  fdn::FillFromNodeEntry(find, NodeEntry(page, fdn::PathSlot(find, find.depth)));
  return 0;
}

enum class Descent { Match, Stopped, Damaged };
enum class Level { Match, Stop, Down };

// One level of the descent: finds the match on this page, chooses the child to go down into
// (returned in child), or stops with the slot on the entry nearest below the key.
Level DescendLevel(FrontDoorNode& self, FDNFind& find, const char* key, const std::uint8_t* page,
                   std::uint32_t& child) {
  const int count = fdn::PageCount(page);
  const bool leaf = fdn::IsLeaf(page);
  std::int16_t& slot = fdn::PathSlot(find, find.depth);
  if (FrontDoorNode::CompareKeys(key, self.EntryKey(NodeEntry(page, count - 1))) > 0) {
    if (leaf) {
      slot = fdn::Slot16(count - 1);
      return Level::Stop;
    }
    slot = fdn::Slot16(count);
    child = fdn::RightChild(NodeEntry(page, count - 1));
    return Level::Down;
  }
  int best = 0;
  for (int i = 0; i < count; ++i) {
    slot = fdn::Slot16(i);
    const int order = FrontDoorNode::CompareKeys(key, self.EntryKey(NodeEntry(page, i)));
    if (order == 0) return Level::Match;
    if (order < 0 && !leaf) {
      child = fdn::ChildBefore(page, kNodelistEntrySize, i);
      return Level::Down;
    }
    if (order < 0) break;
    best = i;
  }
  slot = fdn::Slot16(best);
  return Level::Stop;
}

// The level loop: leaves the handle's path on the matching entry or on the entry where the
// descent stopped, with that entry's page in page.
Descent Descend(FrontDoorNode& self, FDNFind& find, const char* key, std::uint32_t startPage,
                std::uint8_t* page) {
  std::uint32_t current = startPage;
  find.depth = 1;
  for (;;) {
    if (!fdn::EnterPage(self, find, fdn::kNodelistTree, page, current)) return Descent::Damaged;
    std::uint32_t child = 0;
    const Level level = DescendLevel(self, find, key, page, child);
    if (level == Level::Match) return Descent::Match;
    if (level == Level::Stop) return Descent::Stopped;
    if (!fdn::DeeperLevel(find)) return Descent::Damaged;
    current = child;
  }
}

}  // namespace

std::int32_t FrontDoorNode::SearchAddressIndex(const char* key, std::uint32_t startPage,
                                               FDNFind& find) {
  char searchKey[16];
  std::memcpy(searchKey, key, sizeof searchKey);
  fdn::OnDemandFile file(nodelistIdx, (options & NodelistIdxOnDemand) != 0);
  if (file.failed()) {
    OnError(NodelistIdxOpenFailed);
    return -1;
  }
  fdn::WorkBuffer buffer(fdn::kNodelistPageSize);
  if (!buffer) {
    OnError(NoMemWork);
    return -1;
  }
  std::uint8_t* page = buffer.get();
  const Descent outcome = Descend(*this, find, searchKey, startPage, page);
  if (outcome == Descent::Damaged) {
    find.depth = 0;
    OnError(NodelistIdxEmpty);
    return -1;
  }
  std::memcpy(find.key, searchKey, sizeof find.key);
  fdn::FillFromNodeEntry(find, NodeEntry(page, fdn::PathSlot(find, find.depth)));
  fdn::MarkWorked(*this, find);
  if (outcome == Descent::Match) return static_cast<std::int32_t>(find.recordRef);
  if (CompareKeys(searchKey, AddressKey(find.zone, find.net, find.node, find.point)) < 0) return 0;
  return FinishStep(*this, find, page) == 0 ? 0 : -1;
}

int FrontDoorNode::NextAddressEntry(FDNFind& find, const std::uint8_t* pageInHand) {
  if (!fdn::PathInUse(find)) return 1;
  const bool onDemand = pageInHand == nullptr && (options & NodelistIdxOnDemand) != 0;
  fdn::OnDemandFile file(nodelistIdx, onDemand);
  if (file.failed()) {
    OnError(NodelistIdxOpenFailed);
    return 1;
  }
  fdn::WorkBuffer buffer(fdn::kNodelistPageSize);
  if (!buffer) {
    OnError(NoMemWork);
    return 1;
  }
  if (pageInHand != nullptr) {
    std::memcpy(buffer.get(), pageInHand, fdn::kNodelistPageSize);
  } else {
    ReadNodelistPage(buffer.get(), fdn::PathPage(find, find.depth));
  }
  return FinishStep(*this, find, buffer.get());
}
