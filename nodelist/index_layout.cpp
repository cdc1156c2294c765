// Address keys, key comparison and the index page fetch.
//
// THE INDEX FILES
//
// FrontDoor's nodelist compiler writes two B-tree indices into the nodelist directory:
// NODELIST.FDX orders every listed system by its node address, USERLIST.FDX by its sysop name.
// The library only reads them.
//
// Each file is a run of fixed-size pages. Page n occupies the bytes from n * page size up to the
// next page, the product taken in 32 bits. The page size is 741 bytes in NODELIST.FDX and 1061
// bytes in USERLIST.FDX. Page 0 is the file header; the tree's pages are numbered from 1, so a
// child page number of 0 means "no child". The header gives the root page number (a 32-bit
// integer at offset 8) and the page size (32 bits at offset 12); NODELIST.FDX also holds, at
// offset 256, the extension of the raw nodelist it was compiled from as a length byte and up to
// three characters, a revision byte at 260 that must be 2, and a 34-byte block at 272 whose first
// word selects the record layout and whose second word is the system's own telephone country
// code. Integers are little-endian throughout, with one exception noted below.
//
// A tree page starts with a count byte (the entries in use, 1 to 32) and the 32-bit page number
// of its left child, the subtree below entry 0. Then come 32 entry slots of 23 bytes
// (NODELIST.FDX) or 33 bytes (USERLIST.FDX): 5 + 32 * 23 = 741 and 5 + 32 * 33 = 1061. Slots past
// the count are not looked at. Each entry begins with the record reference of its system (32
// bits) and its right child (32 bits), the subtree holding the keys between this entry and the
// next one on the page. Entries are real entries on internal pages as on leaves: a search may
// stop on either. A page is a leaf exactly when its left child is 0; the right children of a
// leaf's entries are not looked at.
//
// A NODELIST.FDX entry carries, after one unused byte at 8, the zone, net, node and point of
// the system at 9, 11, 13 and 15, each 16 bits and stored big-endian so that byte order sorts
// numerically; then two words and a byte that the library hands to search handles without
// interpreting them. A USERLIST.FDX entry carries a 16-byte name key at 8 (byte 0 is 24, then the
// upper-cased sysop name blank padded to 15 characters), the address at 24 to 31 (big-endian
// again) and one uninterpreted byte.
//
// KEYS
//
// Address searches compare 16-character strings: zone, net, node and point as four lower-case
// hexadecimal digits each, zero padded, so string order is numeric order and 65535 ("ffff")
// sorts above every other number. AddressKey renders a search key from four numbers, EntryKey
// the key of an entry; each has a buffer of its own that its next call overwrites. CompareKeys
// compares two 16-byte keys byte by byte, unsigned, with two wildcard rules that only name keys
// use: an underscore on either side ends the comparison as a match, and a comma on either side
// matches whatever the other key holds at that position. Keys without either byte (every entry
// key, most search keys) are compared eight bytes at a time.
//
// THE PAGE FETCH
//
// Every descent starts at the root, so the root page of each index is kept in memory from the
// open (unless switched off by an option or its allocation failed) and served from there. Any
// other page is first offered to the derived class's lookup hook, which may keep a page cache;
// only when it declines is the page read from the file, and every page read from the file is
// handed to the store hook. Damage never leads outside the page buffer: a page that cannot be
// read whole (a page number past the end of the file, or one whose offset does not fit a
// 32-bit signed file position), page 0 (the header, never a tree page), and a page whose count
// byte is above 32, from whatever source, come back as an empty page, all zero, which the
// searches report as a damaged index. The store hook never sees such a page.
#include <bit>
#include <cstring>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>

namespace {

constexpr std::size_t kAddressKeyLength = 16;
constexpr std::uint8_t kKeyEnd = '_';
constexpr std::uint8_t kKeyAnyByte = ',';

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes number as four lower-case hexadecimal digits, zero padded, at out.
void RenderGroup(char* out, std::uint16_t number) {
  out[0] = kHexDigits[(number >> 12) & 0xF];
  out[1] = kHexDigits[(number >> 8) & 0xF];
  out[2] = kHexDigits[(number >> 4) & 0xF];
  out[3] = kHexDigits[number & 0xF];
}

// Every entry compared renders a key, so this runs by table rather than through a formatter.
void RenderAddressKey(char* buffer, std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                      std::uint16_t point) {
  RenderGroup(buffer, zone);
  RenderGroup(buffer + 4, net);
  RenderGroup(buffer + 8, node);
  RenderGroup(buffer + 12, point);
  buffer[kAddressKeyLength] = '\0';
}

// Eight bytes of a key as one number, the first byte highest: comparing two such numbers is
// comparing the bytes in order, unsigned.
std::uint64_t KeyWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    word = (word & 0x00FF00FF00FF00FFull) << 8 | ((word >> 8) & 0x00FF00FF00FF00FFull);
    word = (word & 0x0000FFFF0000FFFFull) << 16 | ((word >> 16) & 0x0000FFFF0000FFFFull);
    word = word << 32 | word >> 32;
  }
  return word;
}

// True when one of the word's eight bytes is value.
bool HasByte(std::uint64_t word, std::uint8_t value) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t x = word ^ (kOnes * value);
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// Keys without the two wildcard bytes compare as plain byte strings.
bool HasWildcard(std::uint64_t word) {
  return HasByte(word, kKeyEnd) || HasByte(word, kKeyAnyByte);
}

void EmptyPage(std::uint8_t* buffer, std::uint32_t pageSize) { std::memset(buffer, 0, pageSize); }

bool CountFits(const std::uint8_t* buffer) {
  return buffer[fdn::kPageCount] <= fdn::kMaxPageEntries;
}

// Reads page number page of pageSize bytes from file into buffer; false when it cannot be read
// whole or its offset does not fit a file position.
bool ReadPageFromFile(FDNFile& file, std::uint8_t* buffer, std::uint32_t page,
                      std::uint32_t pageSize) {
  return file.ReadAt(std::uint64_t{page} * pageSize, buffer,
                     static_cast<std::uint16_t>(pageSize)) != 0;
}

// What the fetch needs to know of one index.
struct IndexPages {
  std::uint32_t pageSize;
  std::uint32_t rootPage;
  const std::uint8_t* residentRoot;  // null when no resident root page is kept
  FDNFile& file;
  const std::uint8_t* (FrontDoorNode::*held)(std::uint32_t);
  int (FrontDoorNode::*lookup)(std::uint8_t*, std::uint32_t);
  void (FrontDoorNode::*store)(const std::uint8_t*, std::uint32_t);
};

// Resident root, then the held-page hook, then the lookup hook, then the file (handing the page
// to the store hook). Held bytes are answered in place, the others in buffer; a page whose count
// does not fit is answered as an empty page in buffer.
const std::uint8_t* FetchPage(FrontDoorNode& node, const IndexPages& index, std::uint8_t* buffer,
                              std::uint32_t page) {
  if (page == 0) {
    EmptyPage(buffer, index.pageSize);
    return buffer;
  }
  const std::uint8_t* held = index.residentRoot != nullptr && page == index.rootPage
                                 ? index.residentRoot
                                 : (node.*index.held)(page);
  if (held != nullptr) {
    if (CountFits(held)) return held;
    EmptyPage(buffer, index.pageSize);
    return buffer;
  }
  if ((node.*index.lookup)(buffer, page) == 0) {
    if (!ReadPageFromFile(index.file, buffer, page, index.pageSize) || !CountFits(buffer)) {
      EmptyPage(buffer, index.pageSize);
      return buffer;
    }
    (node.*index.store)(buffer, page);
  }
  if (!CountFits(buffer)) EmptyPage(buffer, index.pageSize);
  return buffer;
}

// The fetched page copied into buffer where it was answered in place.
void CopyInto(std::uint8_t* buffer, const std::uint8_t* bytes, std::uint32_t pageSize) {
  if (bytes != buffer) std::memcpy(buffer, bytes, pageSize);
}

}  // namespace

const char* FrontDoorNode::AddressKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                                      std::uint16_t point) {
  RenderAddressKey(addressKeyBuffer, zone, net, node, point);
  return addressKeyBuffer;
}

const char* FrontDoorNode::EntryKey(const std::uint8_t* entry) {
  RenderAddressKey(entryKeyBuffer, fdn::GetBE16(entry + fdn::kNodeEntryZone),
                   fdn::GetBE16(entry + fdn::kNodeEntryNet),
                   fdn::GetBE16(entry + fdn::kNodeEntryNode),
                   fdn::GetBE16(entry + fdn::kNodeEntryPoint));
  return entryKeyBuffer;
}

int FrontDoorNode::CompareKeys(const char* searchKey, const char* entryKey) {
  const std::uint64_t searchWords[2] = {KeyWord(searchKey), KeyWord(searchKey + 8)};
  const std::uint64_t entryWords[2] = {KeyWord(entryKey), KeyWord(entryKey + 8)};
  if (!HasWildcard(searchWords[0]) && !HasWildcard(searchWords[1]) && !HasWildcard(entryWords[0]) &&
      !HasWildcard(entryWords[1])) {
    for (int half = 0; half < 2; ++half) {
      if (searchWords[half] != entryWords[half])
        return searchWords[half] > entryWords[half] ? 1 : -1;
    }
    return 0;
  }
  for (std::size_t i = 0; i < kAddressKeyLength; ++i) {
    const auto mine = static_cast<std::uint8_t>(searchKey[i]);
    const auto theirs = static_cast<std::uint8_t>(entryKey[i]);
    if (mine == kKeyEnd || theirs == kKeyEnd) return 0;
    if (mine == kKeyAnyByte || theirs == kKeyAnyByte) continue;
    if (mine > theirs) return 1;
    if (mine < theirs) return -1;
  }
  return 0;
}

const std::uint8_t* FrontDoorNode::NodelistPageBytes(std::uint8_t* buffer, std::uint32_t page) {
  heldStepBytes = nullptr;  // the hooks may change what they hold
  const IndexPages pages{fdn::kNodelistPageSize,
                         fdn::GetLE32(nodelistHeader + fdn::kHeaderRootPage),
                         (options & NoNodelistRoot) == 0 ? nodelistRoot : nullptr,
                         nodelistIdx,
                         &FrontDoorNode::HeldNodelistPage,
                         &FrontDoorNode::LookupNodelistPage,
                         &FrontDoorNode::StoreNodelistPage};
  const std::uint8_t* bytes = FetchPage(*this, pages, buffer, page);
  // Held memory stays as it is until the next fetch: a step on this page can read it again.
  if (bytes != buffer) {
    heldStepBytes = bytes;
    heldStepPage = page;
  }
  return bytes;
}

const std::uint8_t* FrontDoorNode::UserlistPageBytes(std::uint8_t* buffer, std::uint32_t page) {
  heldStepBytes = nullptr;
  const IndexPages pages{fdn::kUserlistPageSize,
                         fdn::GetLE32(userlistHeader + fdn::kHeaderRootPage),
                         (options & NoUserlistRoot) == 0 ? userlistRoot : nullptr,
                         userlistIdx,
                         &FrontDoorNode::HeldUserlistPage,
                         &FrontDoorNode::LookupUserlistPage,
                         &FrontDoorNode::StoreUserlistPage};
  return FetchPage(*this, pages, buffer, page);
}

int FrontDoorNode::ReadNodelistPage(std::uint8_t* buffer, std::uint32_t page) {
  CopyInto(buffer, NodelistPageBytes(buffer, page), fdn::kNodelistPageSize);
  return 1;
}

int FrontDoorNode::ReadUserlistPage(std::uint8_t* buffer, std::uint32_t page) {
  CopyInto(buffer, UserlistPageBytes(buffer, page), fdn::kUserlistPageSize);
  return 1;
}
