// Descent and successor step in NODELIST.FDX.
//
// The descent goes from a start page (the root) to the entry with a given address key, or to the
// first entry after the place where the key would stand, recording its way down in the handle's
// path. On every level above the current one the path's slot names the entry that follows the
// subtree below it in key order, or equals the page's count when no entry of that page follows.
// The step moves a handle to the next entry in key order from that path alone, fetching the pages
// on the path again as it needs them; the page it stands on is not fetched again while the last
// fetch answered it in held memory (a page cache's), which stays as it is until the next fetch.
//
// The descent compares its search key with an entry's four big-endian numbers directly when the
// key is sixteen lower-case hexadecimal digits, the form of every entry's key text: comparing the
// numbers then gives exactly the order that CompareKeys gives the two texts, without rendering
// the entry's key. Any other key (wildcards, capitals) is compared as text.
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

// The search key of a descent, and its number when it has one (see the opening comment).
struct SearchKey {
  const char* text;
  std::uint64_t number;
  bool numeric;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

SearchKey ReadSearchKey(const char* text) {
  SearchKey key{text, 0, true};
  for (int i = 0; i < 16; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) {
      key.numeric = false;
      return key;
    }
    key.number = key.number << 4 | static_cast<std::uint64_t>(digit);
  }
  return key;
}

std::uint64_t AddressNumber(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                            std::uint16_t point) {
  return std::uint64_t{zone} << 48 | std::uint64_t{net} << 32 | std::uint64_t{node} << 16 | point;
}

// An entry's zone, net, node and point follow each other big-endian: one 64-bit number.
static_assert(fdn::kNodeEntryNet == fdn::kNodeEntryZone + 2 &&
              fdn::kNodeEntryNode == fdn::kNodeEntryZone + 4 &&
              fdn::kNodeEntryPoint == fdn::kNodeEntryZone + 6);
std::uint64_t EntryNumber(const std::uint8_t* entry) {
  return fdn::GetBE64(entry + fdn::kNodeEntryZone);
}

int CompareNumbers(std::uint64_t mine, std::uint64_t theirs) {
  return mine > theirs ? 1 : (mine < theirs ? -1 : 0);
}

// CompareKeys of the search key and the key of entry.
int CompareEntry(FrontDoorNode& self, const SearchKey& key, const std::uint8_t* entry) {
  if (key.numeric) return CompareNumbers(key.number, EntryNumber(entry));
  return FrontDoorNode::CompareKeys(key.text, self.EntryKey(entry));
}

// CompareKeys of the search key and the key of the handle's entry.
int CompareHandle(FrontDoorNode& self, const SearchKey& key, const FDNFind& find) {
  if (key.numeric) {
    return CompareNumbers(key.number, AddressNumber(find.zone, find.net, find.node, find.point));
  }
  return FrontDoorNode::CompareKeys(key.text,
                                    self.AddressKey(find.zone, find.net, find.node, find.point));
}

// Runs the step on a page already in hand and settles the handle: 0 moved, 1 no further entry.
int FinishStep(FrontDoorNode& self, FDNFind& find, fdn::PageView& page) {
  const fdn::PathStep step = fdn::StepPath(self, find, fdn::kNodelistTree, page);
  fdn::MarkWorked(self, find);
  if (step == fdn::PathStep::Damaged) {
    find.depth = 0;
    self.OnError(FrontDoorNode::NodelistIdxEmpty);
    return 1;
  }
  if (step == fdn::PathStep::None) return 1;
  fdn::FillFromNodeEntry(find, NodeEntry(page.bytes, fdn::PathSlot(find, find.depth)));
  return 0;
}

enum class Descent { Match, Stopped, Damaged };
enum class Level { Match, Stop, Down };

// One level of the descent: finds the match on this page, chooses the child to go down into
// (returned in child), or stops with the slot on the entry nearest below the key.
Level DescendLevel(FrontDoorNode& self, FDNFind& find, const SearchKey& key,
                   const std::uint8_t* page, std::uint32_t& child) {
  const int count = fdn::PageCount(page);
  const bool leaf = fdn::IsLeaf(page);
  std::int16_t& slot = fdn::PathSlot(find, find.depth);
  if (CompareEntry(self, key, NodeEntry(page, count - 1)) > 0) {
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
    const int order = CompareEntry(self, key, NodeEntry(page, i));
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
Descent Descend(FrontDoorNode& self, FDNFind& find, const SearchKey& key, std::uint32_t startPage,
                fdn::PageView& page) {
  std::uint32_t current = startPage;
  find.depth = 1;
  for (;;) {
    if (!fdn::EnterPage(self, find, fdn::kNodelistTree, page, current)) return Descent::Damaged;
    std::uint32_t child = 0;
    const Level level = DescendLevel(self, find, key, page.bytes, child);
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
  fdn::WorkBuffer buffer(*this, 0, fdn::kNodelistPageSize);
  if (!buffer) {
    OnError(NoMemWork);
    return -1;
  }
  fdn::PageView page(buffer.get());
  const SearchKey parsed = ReadSearchKey(searchKey);
  const Descent outcome = Descend(*this, find, parsed, startPage, page);
  if (outcome == Descent::Damaged) {
    find.depth = 0;
    OnError(NodelistIdxEmpty);
    return -1;
  }
  std::memcpy(find.key, searchKey, sizeof find.key);
  fdn::FillFromNodeEntry(find, NodeEntry(page.bytes, fdn::PathSlot(find, find.depth)));
  fdn::MarkWorked(*this, find);
  if (outcome == Descent::Match) return static_cast<std::int32_t>(find.recordRef);
  if (CompareHandle(*this, parsed, find) < 0) return 0;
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
  fdn::WorkBuffer buffer(*this, 0, fdn::kNodelistPageSize);
  if (!buffer) {
    OnError(NoMemWork);
    return 1;
  }
  fdn::PageView page(buffer.get());
  const std::uint32_t current = fdn::PathPage(find, find.depth);
  if (pageInHand != nullptr) {
    std::memcpy(buffer.get(), pageInHand, fdn::kNodelistPageSize);
  } else if (const std::uint8_t* held = fdn::SearchAccess::HeldStep(*this, current)) {
    page.bytes = held;  // the page the last fetch answered in held memory, as it still is
  } else {
    fdn::FetchInto(*this, fdn::kNodelistTree, page, current);
  }
  return FinishStep(*this, find, page);
}
