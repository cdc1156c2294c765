// The successor step on a handle's path, the same for both indices: forward on the current page,
// down along the left children to a leaf, or up to the first level whose slot still names an
// entry. The pages on the path are fetched again as the step needs them; a damaged page (no
// entries or more than 32, a slot outside it, a child 0 or one already on the path, a sixth
// level) stops the step without reading outside the page or writing past the path.
//
// Every step moves forward in key order: the entry it reaches sorts after the one it left (or
// with it, where an index of names holds one name twice). A tree whose pages are shared between
// subtrees breaks that, as the step enters the shared page again and meets smaller keys; such a
// step is a damaged index too. Equal names can still be met twice, which the walks' step bound
// cuts off (EntryCapacity).
#include <cstring>
#include <limits>

#include "nodelist/search_common.h"

namespace fdn {
namespace {

constexpr std::size_t kNodeAddressBytes = 8;  // zone, net, node and point, big-endian
constexpr std::size_t kOrderBytesMax = 16;
static_assert(kNameKeySize <= kOrderBytesMax);
// The page fetch reads no byte at or past a 32-bit signed file position.
constexpr std::int32_t kLargestFilePosition = std::numeric_limits<std::int32_t>::max();

const char* NodelistKey(FrontDoorNode& node, const std::uint8_t* entry) {
  return node.EntryKey(entry);
}

const char* UserlistKey(FrontDoorNode&, const std::uint8_t* entry) { return NameKeyOf(entry); }

// Goes down from the current level into child and on along the left children to a leaf, whose
// entry 0 becomes the current entry.
PathStep DownToLeftmost(FrontDoorNode& node, FDNFind& find, const IndexTree& index,
                        PageView& page, std::uint32_t child) {
  for (;;) {
    if (!DeeperLevel(find)) return PathStep::Damaged;
    PathSlot(find, find.depth) = 0;
    if (!EnterPage(node, find, index, page, child)) return PathStep::Damaged;
    if (IsLeaf(page.bytes)) return PathStep::Moved;
    child = ChildBefore(page.bytes, index.entrySize, 0);
  }
}

// Climbs the path until a level whose slot still names an entry of its page.
PathStep ClimbToNext(FrontDoorNode& node, FDNFind& find, const IndexTree& index, PageView& page) {
  for (;;) {
    --find.depth;
    if (find.depth <= 0) {
      find.depth = 0;
      return PathStep::None;
    }
    FetchInto(node, index, page, PathPage(find, find.depth));
    const int count = PageCount(page.bytes);
    const int slot = PathSlot(find, find.depth);
    if (!UsableCount(count) || slot < 0 || slot > count) return PathStep::Damaged;
    if (slot < count) return PathStep::Moved;
  }
}

// The forward move of the step from slot on a page of count entries, or the climb.
PathStep MoveOn(FrontDoorNode& node, FDNFind& find, const IndexTree& index, PageView& page,
                int count, int slot) {
  const bool leaf = IsLeaf(page.bytes);
  if (!(slot < count - 1 || (slot == count - 1 && !leaf))) {
    return ClimbToNext(node, find, index, page);
  }
  PathSlot(find, find.depth) = Slot16(slot + 1);
  if (leaf) return PathStep::Moved;
  if (slot + 1 < count) {
    const char* next = index.keyOf(node, EntryAt(page.bytes, index.entrySize, slot + 1));
    if (FrontDoorNode::CompareKeys(find.key, next) > 0) return PathStep::None;
  }
  // The subtree after entry slot is never the one before it, which the path has just left.
  const std::uint32_t child = RightChild(EntryAt(page.bytes, index.entrySize, slot));
  if (child == ChildBefore(page.bytes, index.entrySize, slot)) return PathStep::Damaged;
  return DownToLeftmost(node, find, index, page, child);
}

}  // namespace

const IndexTree kNodelistTree = {&FrontDoorNode::NodelistPageBytes,
                                 kNodelistEntrySize,
                                 &NodelistKey,
                                 kNodeEntryZone,
                                 kNodeAddressBytes,
                                 true};
const IndexTree kUserlistTree = {&FrontDoorNode::UserlistPageBytes,
                                 kUserlistEntrySize,
                                 &UserlistKey,
                                 kUserEntryNameKey,
                                 kNameKeySize,
                                 false};

bool DeeperLevel(FDNFind& find) {
  if (find.depth >= kMaxDepth) return false;
  ++find.depth;
  return true;
}

bool EnterPage(FrontDoorNode& node, FDNFind& find, const IndexTree& index, PageView& page,
               std::uint32_t number) {
  if (number == 0 || PageOnPath(find, find.depth - 1, number)) return false;
  FetchInto(node, index, page, number);
  const int count = PageCount(page.bytes);
  if (!UsableCount(count)) return false;
  PathPage(find, find.depth) = number;
  PathCount(find, find.depth) = Slot16(count);
  return true;
}

PathStep StepPath(FrontDoorNode& node, FDNFind& find, const IndexTree& index, PageView& page) {
  const int count = PageCount(page.bytes);
  const int slot = PathSlot(find, find.depth);
  if (!UsableCount(count) || slot < 0 || slot > count) return PathStep::Damaged;
  // The order bytes of the entry the handle stands on; a slot equal to count names none.
  std::uint8_t before[kOrderBytesMax];
  const bool onEntry = slot < count;
  if (onEntry) {
    std::memcpy(before, EntryAt(page.bytes, index.entrySize, slot) + index.orderOffset,
                index.orderSize);
  }
  const PathStep step = MoveOn(node, find, index, page, count, slot);
  if (step != PathStep::Moved || !onEntry) return step;
  const std::uint8_t* reached =
      EntryAt(page.bytes, index.entrySize, PathSlot(find, find.depth)) + index.orderOffset;
  const int order = std::memcmp(reached, before, index.orderSize);
  if (order < 0 || (order == 0 && index.uniqueKeys)) return PathStep::Damaged;
  return PathStep::Moved;
}

std::uint32_t EntryCapacity(FDNFile& file, bool onDemand, std::uint32_t pageSize) {
  OnDemandFile opened(file, onDemand);
  const std::int32_t size = file.isOpen != 0 ? file.SizeAtOpen() : -1;
  const std::uint32_t bytes =
      size >= 0 ? static_cast<std::uint32_t>(size) : std::uint32_t{kLargestFilePosition};
  const std::uint32_t pages = bytes / pageSize;
  return pages > 1 ? (pages - 1) * static_cast<std::uint32_t>(kMaxPageEntries) : 0;
}

}  // namespace fdn
