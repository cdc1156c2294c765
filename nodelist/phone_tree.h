// The PHONE.FDX tree as the phone translation walks it: the descent to the entry whose prefix key
// agrees with a number, and the step from an entry to the one that precedes it in key order.
//
// A path holds one page number and one position per level (level 1, the root, at index 0). On
// the deepest level the position is the current entry; on every level above it the position is
// the child slot taken (slot 0 the left child, slot k the right child of entry k - 1).
#pragma once

#include <cstdint>

#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>

namespace fdn {

struct PhonePath {
  std::uint32_t page[kMaxDepth] = {};
  int position[kMaxDepth] = {};
  int depth = 0;
};

enum class PhoneStep { Found, None, Failed };

// Entry index of a page buffer and the parts of an entry.
const std::uint8_t* PhoneEntryAt(const std::uint8_t* page, int index);
const std::uint8_t* PhoneEntryKey(const std::uint8_t* entry);
std::uint32_t PhoneEntryRecord(const std::uint8_t* entry);

// Runs the descent for number from page root. Found: the path's deepest level stands on the
// entry that agrees with the number, and page holds that level's page. None: no entry agrees.
// Failed: a page could not be read or is damaged; error 30 has been reported.
PhoneStep DescendPhoneTree(FrontDoorNode& nodelist, const char* number, std::uint32_t root,
                           std::uint8_t* page, PhonePath& path);

// Moves the path to the entry that precedes its current one. Found: moved, page holds the page
// of the new entry. None: the current entry is the first of the tree. Failed: error 30 reported
// (a page unreadable, a path deeper than five levels, or keys out of order).
PhoneStep StepToPrecedingEntry(FrontDoorNode& nodelist, std::uint8_t* page, PhonePath& path);

}  // namespace fdn
