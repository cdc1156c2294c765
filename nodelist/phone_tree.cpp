// The descent through PHONE.FDX and the step to the preceding entry. Every page comes through
// ReadPhonePage; every key is checked against its 20 characters before it is compared, every
// position against the page's count, and every path against its five levels, so a damaged tree
// ends the translation with error 30 rather than a read outside a page or an endless walk.
#include "nodelist/phone_tree.h"

#include <cstring>

#include "nodelist/bytes.h"

namespace fdn {
namespace {

constexpr int kCompareLimit = static_cast<int>(kPhoneKeyMax) + 1;

std::uint32_t LeftChild(const std::uint8_t* page) { return GetLE32(page + kPageLeftChild); }

int EntryCount(const std::uint8_t* page) { return page[kPageCount]; }

// Child slot k of a page with children: slot 0 is the left child, slot k the right child of
// entry k - 1.
std::uint32_t ChildAt(const std::uint8_t* page, int slot) {
  if (slot == 0) return LeftChild(page);
  return GetLE32(PhoneEntryAt(page, slot - 1) + kPhoneEntryRightChild);
}

bool KeyFits(const std::uint8_t* key) { return key[0] <= kPhoneKeyMax; }

// Full byte order of two prefix keys (a key sorts before its extensions).
int CompareKeys(const std::uint8_t* a, const std::uint8_t* b) {
  const std::size_t common = a[0] < b[0] ? a[0] : b[0];
  const int bytes = std::memcmp(a + 1, b + 1, common);
  if (bytes != 0) return bytes;
  return static_cast<int>(a[0]) - static_cast<int>(b[0]);
}

PhoneStep Damaged(FrontDoorNode& nodelist) {
  nodelist.OnError(FrontDoorNode::PhoneIdxReadFailed);
  return PhoneStep::Failed;
}

bool ReadTreePage(FrontDoorNode& nodelist, std::uint8_t* page, std::uint32_t number) {
  if (nodelist.ReadPhonePage(page, number)) return true;
  nodelist.OnError(FrontDoorNode::PhoneIdxReadFailed);
  return false;
}

// Pushes a level onto the path and reads its page.
PhoneStep EnterLevel(FrontDoorNode& nodelist, std::uint8_t* page, PhonePath& path,
                     std::uint32_t number) {
  if (path.depth >= kMaxDepth) return Damaged(nodelist);
  if (!ReadTreePage(nodelist, page, number)) return PhoneStep::Failed;
  path.page[path.depth] = number;
  path.position[path.depth] = 0;
  ++path.depth;
  return PhoneStep::Found;
}

// From the child in slot of the current level down the rightmost slots to the last entry of a
// leaf.
PhoneStep DescendRightmost(FrontDoorNode& nodelist, std::uint8_t* page, PhonePath& path,
                           std::uint32_t child) {
  for (;;) {
    const PhoneStep entered = EnterLevel(nodelist, page, path, child);
    if (entered != PhoneStep::Found) return entered;
    const int count = EntryCount(page);
    if (LeftChild(page) == 0) {
      path.position[path.depth - 1] = count - 1;
      return PhoneStep::Found;
    }
    path.position[path.depth - 1] = count;
    child = ChildAt(page, count);
  }
}

// Up the path to the nearest level whose slot is above 0; the entry left of that slot.
PhoneStep ClimbToPreceding(FrontDoorNode& nodelist, std::uint8_t* page, PhonePath& path) {
  for (int level = path.depth - 2; level >= 0; --level) {
    if (path.position[level] == 0) continue;
    if (!ReadTreePage(nodelist, page, path.page[level])) return PhoneStep::Failed;
    path.depth = level + 1;
    path.position[level] -= 1;
    return PhoneStep::Found;
  }
  return PhoneStep::None;
}

// Scans one page of the descent from its last entry down. Returns Found with the matching
// position, or None; descend is set when the descent goes on in child.
PhoneStep ScanPage(FrontDoorNode& nodelist, const char* number, const std::uint8_t* page,
                   int& position, bool& descend, std::uint32_t& child) {
  const bool inner = LeftChild(page) != 0;
  descend = false;
  for (int i = EntryCount(page) - 1; i >= 0; --i) {
    const std::uint8_t* key = PhoneEntryKey(PhoneEntryAt(page, i));
    if (!KeyFits(key)) return Damaged(nodelist);
    const int order = FrontDoorNode::ComparePrefix(number, key, kCompareLimit);
    if (order == 0) {
      position = i;
      return PhoneStep::Found;
    }
    if (order > 0 && inner) {
      position = i + 1;
      descend = true;
      child = ChildAt(page, i + 1);
      return PhoneStep::None;
    }
    if (order < 0 && i == 0) {
      position = 0;
      descend = inner;
      child = LeftChild(page);
      return PhoneStep::None;
    }
  }
  return PhoneStep::None;
}

}  // namespace

const std::uint8_t* PhoneEntryAt(const std::uint8_t* page, int index) {
  return page + kPageEntries + kPhoneEntrySize * static_cast<std::size_t>(index);
}

const std::uint8_t* PhoneEntryKey(const std::uint8_t* entry) {
  return entry + kPhoneEntryPrefixKey;
}

std::uint32_t PhoneEntryRecord(const std::uint8_t* entry) {
  return GetLE32(entry + kPhoneEntryDataRecord);
}

PhoneStep DescendPhoneTree(FrontDoorNode& nodelist, const char* number, std::uint32_t root,
                           std::uint8_t* page, PhonePath& path) {
  path.depth = 0;
  std::uint32_t next = root;
  bool descend = true;
  while (descend) {
    const PhoneStep entered = EnterLevel(nodelist, page, path, next);
    if (entered != PhoneStep::Found) return entered;
    int& position = path.position[path.depth - 1];
    const PhoneStep scanned = ScanPage(nodelist, number, page, position, descend, next);
    if (scanned != PhoneStep::None) return scanned;
  }
  return PhoneStep::None;
}

PhoneStep StepToPrecedingEntry(FrontDoorNode& nodelist, std::uint8_t* page, PhonePath& path) {
  if (path.depth < 1) return PhoneStep::None;
  const int position = path.position[path.depth - 1];
  std::uint8_t from[kPhoneKeyMax + 1];
  std::memcpy(from, PhoneEntryKey(PhoneEntryAt(page, position)), sizeof from);

  PhoneStep moved;
  if (LeftChild(page) != 0) {
    moved = DescendRightmost(nodelist, page, path, ChildAt(page, position));
  } else if (position > 0) {
    path.position[path.depth - 1] = position - 1;
    moved = PhoneStep::Found;
  } else {
    moved = ClimbToPreceding(nodelist, page, path);
  }
  if (moved != PhoneStep::Found) return moved;

  // The new entry must exist on its page and sort strictly below the one left behind; anything
  // else is a damaged tree (a cycle of pages would otherwise walk the same entries again).
  const int now = path.position[path.depth - 1];
  if (now < 0 || now >= EntryCount(page)) return Damaged(nodelist);
  const std::uint8_t* key = PhoneEntryKey(PhoneEntryAt(page, now));
  if (!KeyFits(key) || CompareKeys(key, from) >= 0) return Damaged(nodelist);
  return PhoneStep::Found;
}

}  // namespace fdn
