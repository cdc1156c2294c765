// FDNFind: the search handle, its position in 32 bits and the move to the next match.
//
// A position names one index entry: 0xFF (NODELIST.FDX) or 0xFE (USERLIST.FDX) in the top byte,
// the page number in bits 8 to 23, the entry's place on the page in bits 0 to 7. A handle whose
// path holds no entry, or whose page number does not fit 16 bits, has position 0, which names no
// entry. Setting a position fills the handle from that entry without giving it a path, so the
// handle describes the entry but does not continue a search.
#include "nodelist/search_common.h"

namespace {

constexpr std::uint32_t kNodelistTag = 0xFF;
constexpr std::uint32_t kUserlistTag = 0xFE;

struct IndexAccess {
  FDNFile& file;
  bool onDemand;
  std::uint32_t pageSize;
  std::size_t entrySize;
  std::int16_t openError;
  std::int16_t damagedError;
};

IndexAccess AccessTo(FrontDoorNode& node, bool names) {
  if (names) {
    return {node.userlistIdx,
            (node.options & FrontDoorNode::UserlistIdxOnDemand) != 0,
            fdn::kUserlistPageSize,
            fdn::kUserlistEntrySize,
            FrontDoorNode::UserlistIdxOpenFailed,
            FrontDoorNode::UserlistIdxEmpty};
  }
  return {node.nodelistIdx,
          (node.options & FrontDoorNode::NodelistIdxOnDemand) != 0,
          fdn::kNodelistPageSize,
          fdn::kNodelistEntrySize,
          FrontDoorNode::NodelistIdxOpenFailed,
          FrontDoorNode::NodelistIdxEmpty};
}

// Fetches page into buffer and returns its entry at slot, or null (with the index's error) when
// the page is the header, has no usable count or holds no such entry.
const std::uint8_t* FetchEntry(FrontDoorNode& node, const IndexAccess& index, std::uint8_t* buffer,
                               std::uint32_t page, int slot) {
  if (page == 0) {
    node.OnError(index.damagedError);
    return nullptr;
  }
  if (index.pageSize == fdn::kUserlistPageSize) {
    node.ReadUserlistPage(buffer, page);
  } else {
    node.ReadNodelistPage(buffer, page);
  }
  const int count = fdn::PageCount(buffer);
  if (!fdn::UsableCount(count) || slot >= count) {
    node.OnError(index.damagedError);
    return nullptr;
  }
  return fdn::EntryAt(buffer, index.entrySize, slot);
}

}  // namespace

FDNFind::FDNFind()
    : key{},
      kind(NoKind),
      recordRef(0),
      zone(0),
      net(0),
      node(0),
      point(0),
      extraWord1(0),
      extraWord2(0),
      pathPage{},
      pathSlot{},
      pathCount{},
      depth(0),
      extraByte(0),
      atEnd(1),
      stamp(0),
      owner(nullptr),
      stepsLeft(fdn::kStepsNotCounted) {}

int FDNFind::Accept() { return 1; }

FDNFind FDNFind::Advance() {
  if (owner != nullptr) owner->FindNext(*this);
  return *this;
}

FDNPosition FDNFind::Position() const {
  if (depth < 1 || depth > fdn::kMaxDepth) return 0;
  const std::uint32_t page = pathPage[depth - 1];
  const int slot = pathSlot[depth - 1];
  if (page == 0 || page > 0xFFFF || slot < 0 || slot > 0xFF) return 0;
  const std::uint32_t tag = kind == SysopKind ? kUserlistTag : kNodelistTag;
  return (tag << 24) | (page << 8) | static_cast<std::uint32_t>(slot);
}

int FDNFind::SetPosition(FDNPosition position) {
  if (owner == nullptr) return 0;
  return SetPosition(position, *owner);
}

int FDNFind::SetPosition(FDNPosition position, FrontDoorNode& nodelist) {
  const std::uint32_t tag = position >> 24;
  const std::uint32_t page = (position >> 8) & 0xFFFF;
  const int slot = static_cast<int>(position & 0xFF);
  fdn::MarkWorked(nodelist, *this);
  atEnd = 1;
  if (nodelist.IsClosed()) {
    nodelist.OnError(FrontDoorNode::NodelistClosed);
    return 0;
  }
  if (tag != kNodelistTag && tag != kUserlistTag) return 0;
  const bool names = tag == kUserlistTag;
  const IndexAccess index = AccessTo(nodelist, names);
  fdn::WorkBuffer buffer(index.pageSize);
  if (!buffer) {
    nodelist.OnError(FrontDoorNode::NoMemWork);
    return 0;
  }
  fdn::OnDemandFile file(index.file, index.onDemand);
  if (file.failed()) {
    nodelist.OnError(index.openError);
    return 0;
  }
  const std::uint8_t* entry = FetchEntry(nodelist, index, buffer.get(), page, slot);
  if (entry == nullptr) return 0;
  if (names) {
    fdn::FillFromUserEntry(*this, entry);
    kind = SysopKind;
  } else {
    fdn::FillFromNodeEntry(*this, entry);
    kind = NodeKind;
  }
  return 1;
}
