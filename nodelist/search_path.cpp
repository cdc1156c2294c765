// The successor step on a handle's path, the same for both indices: forward on the current page,
// down along the left children to a leaf, or up to the first level whose slot still names an
// entry. The pages on the path are fetched again as the step needs them; a damaged page (no
// entries or more than 32, a slot outside it, a child 0 or one already on the path, a sixth
// level) stops the step without reading outside the page or writing past the path.
#include "nodelist/search_common.h"

namespace fdn {
namespace {

const char* NodelistKey(FrontDoorNode& node, const std::uint8_t* entry) {
  return node.EntryKey(entry);
}

const char* UserlistKey(FrontDoorNode&, const std::uint8_t* entry) { return NameKeyOf(entry); }

// Goes down from the current level into child and on along the left children to a leaf, whose
// entry 0 becomes the current entry.
PathStep DownToLeftmost(FrontDoorNode& node, FDNFind& find, const IndexTree& index,
                        std::uint8_t* page, std::uint32_t child) {
  for (;;) {
    if (!DeeperLevel(find)) return PathStep::Damaged;
    PathSlot(find, find.depth) = 0;
    if (!EnterPage(node, find, index, page, child)) return PathStep::Damaged;
    if (IsLeaf(page)) return PathStep::Moved;
    child = ChildBefore(page, index.entrySize, 0);
  }
}

// Climbs the path until a level whose slot still names an entry of its page.
PathStep ClimbToNext(FrontDoorNode& node, FDNFind& find, const IndexTree& index,
                     std::uint8_t* page) {
  for (;;) {
    --find.depth;
    if (find.depth <= 0) {
      find.depth = 0;
      return PathStep::None;
    }
    (node.*index.fetch)(page, PathPage(find, find.depth));
    const int count = PageCount(page);
    const int slot = PathSlot(find, find.depth);
    if (!UsableCount(count) || slot < 0 || slot > count) return PathStep::Damaged;
    if (slot < count) return PathStep::Moved;
  }
}

}  // namespace

const IndexTree kNodelistTree = {&FrontDoorNode::ReadNodelistPage, kNodelistEntrySize,
                                 &NodelistKey};
const IndexTree kUserlistTree = {&FrontDoorNode::ReadUserlistPage, kUserlistEntrySize,
                                 &UserlistKey};

bool DeeperLevel(FDNFind& find) {
  if (find.depth >= kMaxDepth) return false;
  ++find.depth;
  return true;
}

bool EnterPage(FrontDoorNode& node, FDNFind& find, const IndexTree& index, std::uint8_t* page,
               std::uint32_t number) {
  if (number == 0 || PageOnPath(find, find.depth - 1, number)) return false;
  (node.*index.fetch)(page, number);
  const int count = PageCount(page);
  if (!UsableCount(count)) return false;
  PathPage(find, find.depth) = number;
  PathCount(find, find.depth) = Slot16(count);
  return true;
}

PathStep StepPath(FrontDoorNode& node, FDNFind& find, const IndexTree& index, std::uint8_t* page) {
  const int count = PageCount(page);
  const int slot = PathSlot(find, find.depth);
  if (!UsableCount(count) || slot < 0 || slot > count) return PathStep::Damaged;
  const bool leaf = IsLeaf(page);
  if (!(slot < count - 1 || (slot == count - 1 && !leaf))) {
    return ClimbToNext(node, find, index, page);
  }
  PathSlot(find, find.depth) = Slot16(slot + 1);
  if (leaf) return PathStep::Moved;
  if (slot + 1 < count) {
    const char* next = index.keyOf(node, EntryAt(page, index.entrySize, slot + 1));
    if (FrontDoorNode::CompareKeys(find.key, next) > 0) return PathStep::None;
  }
  return DownToLeftmost(node, find, index, page, RightChild(EntryAt(page, index.entrySize, slot)));
}

}  // namespace fdn
