// Encoding of explicit index files: NODELIST.FDX, USERLIST.FDX and PHONE.FDX.
//
// Every file is page 0 (the header) followed by the pages in order, each page at its number times
// the layout's page size, whatever the header's pageSize field claims (a test may set that field
// to a wrong value on purpose). A page is its count byte, its left child and up to 32 entries;
// the count byte may be overridden to draw a damaged page.
#include <algorithm>
#include <cstring>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace fdtest {

namespace {

// The address goes in as eight big-endian bytes, unlike the little-endian numbers around it: net
// 280 becomes 01 18. Comparing the bytes in order thus compares zone, net, node and point in turn.
void PutAddressBE(std::uint8_t* p, const Address& address) {
  fdn::PutBE16(p, address.zone);
  fdn::PutBE16(p + 2, address.net);
  fdn::PutBE16(p + 4, address.node);
  fdn::PutBE16(p + 6, address.point);
}

void PutEntry(std::uint8_t* p, const NodeEntry& entry) {
  fdn::PutLE32(p + fdn::kNodeEntryRecordRef, entry.recordRef);
  fdn::PutLE32(p + fdn::kNodeEntryRightChild, entry.rightChild);
  PutAddressBE(p + fdn::kNodeEntryZone, entry.address);
  // The casts keep the low bits of a negative value, so -2 in extraWord1 is stored as FE FF.
  fdn::PutLE16(p + fdn::kNodeEntryExtraWord1, static_cast<std::uint16_t>(entry.extraWord1));
  fdn::PutLE16(p + fdn::kNodeEntryExtraWord2, static_cast<std::uint16_t>(entry.extraWord2));
  p[fdn::kNodeEntryExtraByte] = static_cast<std::uint8_t>(entry.extraByte);
}

void PutEntry(std::uint8_t* p, const UserEntry& entry) {
  fdn::PutLE32(p + fdn::kUserEntryRecordRef, entry.recordRef);
  fdn::PutLE32(p + fdn::kUserEntryRightChild, entry.rightChild);
  // The key is copied as it stands, its first byte included; padding and upper case must already
  // be done.
  std::memcpy(p + fdn::kUserEntryNameKey, entry.nameKey.data(), fdn::kNameKeySize);
  PutAddressBE(p + fdn::kUserEntryZone, entry.address);
  p[fdn::kUserEntryExtraByte] = static_cast<std::uint8_t>(entry.extraByte);
}

void PutEntry(std::uint8_t* p, const PhoneEntry& entry) {
  fdn::PutLE32(p + fdn::kPhoneEntryDataRecord, entry.dataRecord);
  fdn::PutLE32(p + fdn::kPhoneEntryRightChild, entry.rightChild);
  const std::size_t stored = std::min(entry.prefix.size(), fdn::kPhoneKeyMax);
  // The length byte and the characters are set apart. An override that is not negative changes
  // only the byte: prefix "49" with an override of 30 gives the byte 30 followed by just two
  // characters.
  const std::size_t length =
      entry.keyLengthOverride >= 0 ? static_cast<std::size_t>(entry.keyLengthOverride) : stored;
  p[fdn::kPhoneEntryPrefixKey] = static_cast<std::uint8_t>(length);
  std::memcpy(p + fdn::kPhoneEntryPrefixKey + 1, entry.prefix.data(), stored);
}

// Relies on the page being zeroed beforehand, as EncodeTree does: unused entry slots and the bytes
// no PutEntry sets are left as they were.
template <class Entry>
void PutPage(std::uint8_t* p, const Page<Entry>& page, std::size_t entrySize) {
  // Entries beyond the page's capacity are dropped, so 40 entries give 32 written and a count of
  // 32. The override touches the count byte alone: 3 entries with an override of 33 still write 3.
  const std::size_t written = std::min<std::size_t>(page.entries.size(), fdn::kMaxPageEntries);
  const std::size_t count =
      page.countOverride >= 0 ? static_cast<std::size_t>(page.countOverride) : written;
  p[fdn::kPageCount] = static_cast<std::uint8_t>(count);
  fdn::PutLE32(p + fdn::kPageLeftChild, page.leftChild);
  for (std::size_t i = 0; i < written; ++i) {
    PutEntry(p + fdn::kPageEntries + i * entrySize, page.entries[i]);
  }
}

// A whole page of count entries (at most 32) over pageSize zeroed bytes.
template <class Entry>
void PutEntries(std::uint8_t* page, std::size_t pageSize, std::size_t entrySize,
                std::uint32_t leftChild, const Entry* entries, std::size_t count) {
  // The caller may reuse one buffer for many pages, so it is cleared first; otherwise entries of a
  // fuller earlier page would remain behind the new ones.
  std::memset(page, 0, pageSize);
  page[fdn::kPageCount] = static_cast<std::uint8_t>(count);
  fdn::PutLE32(page + fdn::kPageLeftChild, leftChild);
  for (std::size_t i = 0; i < count; ++i)
    PutEntry(page + fdn::kPageEntries + i * entrySize, entries[i]);
}

// Page 0 with rootPage and pageSize, then the pages; the header's extras are left to the caller.
template <class Entry>
std::vector<std::uint8_t> EncodeTree(std::uint32_t rootPage, std::uint32_t pageSizeField,
                                     const std::vector<Page<Entry>>& pages, std::size_t pageSize,
                                     std::size_t entrySize) {
  // The extra page is the header, which puts pages[n] at page number n + 1. Root and child numbers
  // must count that way. Without pages, just the header page comes out.
  std::vector<std::uint8_t> bytes((pages.size() + 1) * pageSize, 0);
  fdn::PutLE32(&bytes[fdn::kHeaderRootPage], rootPage);
  fdn::PutLE32(&bytes[fdn::kHeaderPageSize], pageSizeField);
  for (std::size_t n = 0; n < pages.size(); ++n) {
    PutPage(&bytes[(n + 1) * pageSize], pages[n], entrySize);
  }
  return bytes;
}

// Zero means no cut. A size above the current one lengthens the file with zero bytes instead.
void Truncate(std::vector<std::uint8_t>& bytes, std::size_t truncateTo) {
  if (truncateTo > 0) bytes.resize(truncateTo, 0);
}

}  // namespace

// The buffer must hold a whole page. A full page ends exactly at its last byte, 5 + 32 * 23 = 741,
// so a larger count would write past it.
void EncodePage(std::uint8_t* page, std::uint32_t leftChild, const NodeEntry* entries,
                std::size_t count) {
  PutEntries(page, fdn::kNodelistPageSize, fdn::kNodelistEntrySize, leftChild, entries, count);
}

// Here a full page is 5 + 32 * 33 = 1061 bytes, with the same limit on count.
void EncodePage(std::uint8_t* page, std::uint32_t leftChild, const UserEntry* entries,
                std::size_t count) {
  PutEntries(page, fdn::kUserlistPageSize, fdn::kUserlistEntrySize, leftChild, entries, count);
}

std::vector<std::uint8_t> Encode(const NodelistIndex& index) {
  auto bytes = EncodeTree(index.rootPage, index.pageSize, index.pages, fdn::kNodelistPageSize,
                          fdn::kNodelistEntrySize);
  // The revision byte follows directly after the three characters, so a longer extension is cut to
  // keep clear of it.
  const std::size_t stored = std::min<std::size_t>(index.extension.size(), 3);
  const std::size_t length = index.extensionLengthOverride >= 0
                                 ? static_cast<std::size_t>(index.extensionLengthOverride)
                                 : stored;
  bytes[fdn::kNodelistExtension] = static_cast<std::uint8_t>(length);
  std::memcpy(&bytes[fdn::kNodelistExtension + 1], index.extension.data(), stored);
  bytes[fdn::kNodelistRevision] = index.revision;
  fdn::PutLE16(&bytes[fdn::kDialInfoOffset + fdn::kDialInfoSelector], index.selector);
  fdn::PutLE16(&bytes[fdn::kDialInfoOffset + fdn::kDialInfoCountryCode], index.countryCode);
  // The cut must come last: with truncateTo at 100, the header fields set above would lie outside
  // the shortened vector.
  Truncate(bytes, index.truncateTo);
  return bytes;
}

// Apart from the root page and the page size, the header page of this index stays zero.
std::vector<std::uint8_t> Encode(const UserlistIndex& index) {
  auto bytes = EncodeTree(index.rootPage, index.pageSize, index.pages, fdn::kUserlistPageSize,
                          fdn::kUserlistEntrySize);
  Truncate(bytes, index.truncateTo);
  return bytes;
}

std::vector<std::uint8_t> Encode(const PhoneIndex& index) {
  auto bytes = EncodeTree(index.rootPage, index.pageSize, index.pages, fdn::kPhonePageSize,
                          fdn::kPhoneEntrySize);
  Truncate(bytes, index.truncateTo);
  return bytes;
}

}  // namespace fdtest
