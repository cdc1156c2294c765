// Reads of the two files of the phone translation table.
//
// PHONE.FDX is a B-tree of 933-byte pages; page n lies at byte n * 933 and the 16 bytes at the
// start of the file (inside page 0) are the header, so page 0 stands for no page. A page is a
// count byte (1 to 32 entries in use), the left child page number and 32 entries of 29 bytes:
// the PHONE.FDA record number, the right child page number and a prefix key (a length byte and
// up to 20 characters). A page whose left child is 0 is a leaf.
//
// PHONE.FDA is a file of 49-byte records without header, record n at byte n * 49: a dial text
// (a length byte and up to 40 characters) at byte 4 and a signed 16-bit cost at byte 45.
#include <cstdint>
#include <cstring>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>

namespace {

// Item n of the given size, read whole; false when the file is not open or the item lies beyond
// a 32-bit signed position.
bool ReadItem(FDNFile& file, std::uint8_t* buffer, std::uint32_t n, std::uint16_t size) {
  if (!file.isOpen) return false;
  return file.ReadAt(static_cast<std::uint64_t>(n) * size, buffer, size) != 0;
}

}  // namespace

// Gives page n from the resident root or from the file. A page number 0 or a page without
// entries reports error 25; a count above 32 is refused without a code of its own. The caller
// reports the unreadable page. The resident root is checked like a page read from the file, so
// that a root the open found damaged (and kept as an empty page) fails as it would unkept.
int FrontDoorNode::ReadPhonePage(std::uint8_t* buffer, std::uint32_t page) {
  if (page == 0) {
    OnError(PhoneIdxEmpty);
    return 0;
  }
  const std::uint32_t root = fdn::GetLE32(phoneHeader + fdn::kHeaderRootPage);
  const bool resident = !(options & NoPhoneRoot) && phoneRoot != nullptr && page == root;
  if (resident) {
    std::memcpy(buffer, phoneRoot, fdn::kPhonePageSize);
  } else if (!ReadItem(phoneIdx, buffer, page, fdn::kPhonePageSize)) {
    return 0;
  }
  const int count = buffer[fdn::kPageCount];
  if (count == 0) {
    OnError(PhoneIdxEmpty);
    return 0;
  }
  return count <= fdn::kMaxPageEntries ? 1 : 0;
}

int FrontDoorNode::ReadPhoneRecord(std::uint8_t* buffer, std::uint32_t record) {
  if (ReadItem(phoneData, buffer, record, fdn::kPhoneRecordSize)) return 1;
  badRecordFile = &phoneData;  // for the BadRecord a failed international default reports
  return 0;
}
