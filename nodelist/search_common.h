// Pieces shared by the index searches: the work page buffer, the index file kept closed between
// operations, page and path accessors, the successor step (search_path.cpp), and the copy of an
// entry into a search handle.
//
// A handle's path holds level k (1 = root) at index k - 1 of pathPage, pathSlot and pathCount.
// A page is usable when its count is 1 to 32 and its number is not 0; anything else met on the
// way through a tree is a damaged index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nodelist/allocation.h"
#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "platform/platform.h"

namespace fdn {

// What the searches keep in the nodelist object between and during their operations: the work
// pages a derived class lends, and the page an address search stood on in held memory.
struct SearchAccess {
  static std::uint8_t*& LentPage(FrontDoorNode& node, int index) { return node.lentWork[index]; }
  static bool& LentInUse(FrontDoorNode& node, int index) { return node.lentWorkInUse[index]; }

  // The held bytes of NODELIST.FDX page number, when the last page fetch answered them in held
  // memory: a step of a handle on that page reads them again without a fetch.
  static const std::uint8_t* HeldStep(const FrontDoorNode& node, std::uint32_t number) {
    return node.heldStepBytes != nullptr && node.heldStepPage == number ? node.heldStepBytes
                                                                         : nullptr;
  }
  static void KeepHeldStep(FrontDoorNode& node, std::uint32_t number, const std::uint8_t* bytes) {
    node.heldStepBytes = bytes;
    node.heldStepPage = number;
  }
};

// One page buffer for the length of one operation: the page the object lends for its index
// (0 NODELIST.FDX, 1 USERLIST.FDX) when it lends one and no other operation uses it, else one
// taken for the operation.
class WorkBuffer {
 public:
  explicit WorkBuffer(std::size_t size) : data_(AllocateBuffer(size)), size_(size) {}
  WorkBuffer(FrontDoorNode& node, int index, std::size_t size) : size_(size) {
    std::uint8_t* lent = SearchAccess::LentPage(node, index);
    bool& inUse = SearchAccess::LentInUse(node, index);
    if (lent != nullptr && !inUse) {
      inUse = true;
      data_ = lent;
      lentFrom_ = &inUse;
      return;
    }
    data_ = AllocateBuffer(size);
  }
  ~WorkBuffer() {
    if (lentFrom_ != nullptr) {
      *lentFrom_ = false;
      return;
    }
    FreeBuffer(data_);
  }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  std::uint8_t* get() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_;
  bool* lentFrom_ = nullptr;  // the in-use flag of the lent page, when data_ is one
};

// Opens an index file for one operation when the object keeps it closed between operations, and
// closes it again when the operation ends. A file that is already open is left as it is.
class OnDemandFile {
 public:
  OnDemandFile(FDNFile& file, bool onDemand) : file_(file) {
    if (!onDemand || file.isOpen) return;
    opened_ = file.Open() != 0;
    failed_ = !opened_;
  }
  ~OnDemandFile() {
    if (opened_) file_.Close();
  }
  OnDemandFile(const OnDemandFile&) = delete;
  OnDemandFile& operator=(const OnDemandFile&) = delete;

  bool failed() const { return failed_; }

 private:
  FDNFile& file_;
  bool opened_ = false;
  bool failed_ = false;
};

inline std::int32_t CurrentTime() { return static_cast<std::int32_t>(platform::Now()); }

inline void MarkWorked(FrontDoorNode& node, FDNFind& find) {
  find.owner = &node;
  find.stamp = CurrentTime();
}

// --- Pages ---------------------------------------------------------------------------------

inline int PageCount(const std::uint8_t* page) { return page[kPageCount]; }
inline bool UsableCount(int count) { return count >= 1 && count <= kMaxPageEntries; }
inline bool IsLeaf(const std::uint8_t* page) { return GetLE32(page + kPageLeftChild) == 0; }

inline const std::uint8_t* EntryAt(const std::uint8_t* page, std::size_t entrySize, int i) {
  return page + kPageEntries + static_cast<std::size_t>(i) * entrySize;
}

// Both entry kinds keep their right child at the same offset.
static_assert(kNodeEntryRightChild == kUserEntryRightChild);

inline std::uint32_t RightChild(const std::uint8_t* entry) {
  return GetLE32(entry + kNodeEntryRightChild);
}

// The subtree below entry i: the left child for entry 0, else the right child of entry i - 1.
inline std::uint32_t ChildBefore(const std::uint8_t* page, std::size_t entrySize, int i) {
  if (i == 0) return GetLE32(page + kPageLeftChild);
  return RightChild(EntryAt(page, entrySize, i - 1));
}

inline std::uint32_t RootPage(const std::uint8_t* header) {
  return GetLE32(header + kHeaderRootPage);
}

// --- The path of a handle ------------------------------------------------------------------

inline std::uint32_t& PathPage(FDNFind& find, int level) { return find.pathPage[level - 1]; }
inline std::int16_t& PathSlot(FDNFind& find, int level) { return find.pathSlot[level - 1]; }
inline std::int16_t& PathCount(FDNFind& find, int level) { return find.pathCount[level - 1]; }
inline std::int16_t Slot16(int slot) { return static_cast<std::int16_t>(slot); }

// True when the handle's depth names a level the path can hold.
inline bool PathInUse(const FDNFind& find) { return find.depth >= 1 && find.depth <= kMaxDepth; }

// True when page already stands on levels 1 to levels of the path: following it would go round.
inline bool PageOnPath(const FDNFind& find, int levels, std::uint32_t page) {
  for (int level = 1; level <= levels; ++level) {
    if (find.pathPage[level - 1] == page) return true;
  }
  return false;
}

// --- Moving along the path ------------------------------------------------------------------

// How a search reaches the pages of one index file and the key of one of its entries. The
// order bytes of an entry (its big-endian address, or its name key) compare byte by byte in key
// order; keys are unique in an index of addresses, equal ones may follow each other in one of
// names.
struct IndexTree {
  const std::uint8_t* (FrontDoorNode::*fetch)(std::uint8_t* buffer, std::uint32_t page);
  std::size_t entrySize;
  const char* (*keyOf)(FrontDoorNode& node, const std::uint8_t* entry);
  std::size_t orderOffset;
  std::size_t orderSize;
  bool uniqueKeys;
};

extern const IndexTree kNodelistTree;
extern const IndexTree kUserlistTree;

// The page a search stands on. Its bytes are the search's work buffer or memory the nodelist
// object holds (its resident root, a page of its cache), which stays as it is until the next
// fetch of a page replaces the view.
struct PageView {
  explicit PageView(std::uint8_t* work) : buffer(work), bytes(work) {}
  std::uint8_t* buffer;
  const std::uint8_t* bytes;
};

inline void FetchInto(FrontDoorNode& node, const IndexTree& index, PageView& page,
                      std::uint32_t number) {
  page.bytes = (node.*index.fetch)(page.buffer, number);
}

// Adds a level to the handle's path: false when the path already holds five.
bool DeeperLevel(FDNFind& find);

// Fetches page number into page as the level find.depth of the handle's path and records its
// number and count there. False for a damaged index: the number is 0, already stands on a level
// above (the tree would go round), or the page's count is not 1 to 32.
bool EnterPage(FrontDoorNode& node, FDNFind& find, const IndexTree& index, PageView& page,
               std::uint32_t number);

enum class PathStep { Moved, None, Damaged };

// The successor step: moves the handle's path to the next entry in key order, page holding the
// page of the current level on entry and the page of the new current entry on return. None when
// no entry follows, or when the handle's key sorts after the next entry of an internal page.
// Damaged as well when the step would go backwards: the entry reached sorts before the one the
// handle stood on (or equals it, in an index of unique keys), or the subtree entered after an
// entry is the one that the step has just left, which only a tree sharing its pages holds.
PathStep StepPath(FrontDoorNode& node, FDNFind& find, const IndexTree& index, PageView& page);

// --- The step bound of a walk ----------------------------------------------------------------

// The most entries an index file can hold: its tree pages (the file's size over the page size,
// less the header page 0) times 32. Opens the file for the question under onDemand. A size that
// cannot be told gives the largest file the page fetch reads.
std::uint32_t EntryCapacity(FDNFile& file, bool onDemand, std::uint32_t pageSize);

// A search's steps are counted from its first step on, which asks the index's size: a search
// that takes none (an exact lookup, a name found at once) costs no look at the file.
inline constexpr std::uint32_t kStepsNotCounted = 0xFFFFFFFF;

inline void StartStepCount(FDNFind& find) { find.stepsLeft = kStepsNotCounted; }

// Counts a step that moved the handle; false when the search has no step left. A search may take
// one step fewer than the index can hold entries, since it reaches its first entry by a descent.
inline bool CountStep(FDNFind& find, FDNFile& file, bool onDemand, std::uint32_t pageSize) {
  if (find.stepsLeft == kStepsNotCounted) {
    const std::uint32_t capacity = EntryCapacity(file, onDemand, pageSize);
    find.stepsLeft = capacity > 0 ? capacity - 1 : 0;
  }
  if (find.stepsLeft == 0) return false;
  --find.stepsLeft;
  return true;
}

// --- Entries into a handle -----------------------------------------------------------------

inline void FillFromNodeEntry(FDNFind& find, const std::uint8_t* entry) {
  find.recordRef = GetLE32(entry + kNodeEntryRecordRef);
  find.zone = GetBE16(entry + kNodeEntryZone);
  find.net = GetBE16(entry + kNodeEntryNet);
  find.node = GetBE16(entry + kNodeEntryNode);
  find.point = GetBE16(entry + kNodeEntryPoint);
  find.extraWord1 = static_cast<std::int16_t>(GetLE16(entry + kNodeEntryExtraWord1));
  find.extraWord2 = static_cast<std::int16_t>(GetLE16(entry + kNodeEntryExtraWord2));
  find.extraByte = static_cast<std::int8_t>(entry[kNodeEntryExtraByte]);
}

inline void FillFromUserEntry(FDNFind& find, const std::uint8_t* entry) {
  find.recordRef = GetLE32(entry + kUserEntryRecordRef);
  find.zone = GetBE16(entry + kUserEntryZone);
  find.net = GetBE16(entry + kUserEntryNet);
  find.node = GetBE16(entry + kUserEntryNode);
  find.point = GetBE16(entry + kUserEntryPoint);
  find.extraByte = static_cast<std::int8_t>(entry[kUserEntryExtraByte]);
}

inline const char* NameKeyOf(const std::uint8_t* entry) {
  return reinterpret_cast<const char*>(entry + kUserEntryNameKey);
}

// The common start of every Find operation: on a closed object the handle gets this owner and no
// record, error 29 is reported and the caller answers 1.
inline bool RefuseClosed(FrontDoorNode& node, FDNFind& find, bool setEnd) {
  if (!node.IsClosed()) return false;
  find.owner = &node;
  find.recordRef = 0;
  if (setEnd) find.atEnd = 1;
  node.OnError(FrontDoorNode::NodelistClosed);
  return true;
}

}  // namespace fdn
