// Byte layouts of FrontDoor's compiled nodelist files, stated once. The reader in nodelist/ and
// the writer in writer/ both take their offsets from here. docs/format.md describes the files in
// prose, with a worked example in bytes.
//
// NODELIST.FDX and USERLIST.FDX are B-trees of fixed-size pages; page n lies at n * page size,
// page 0 is the header. A page holds a count byte, the left child page number and up to 32
// entries; each entry carries a record reference, its right child page number and its key. Every
// entry, internal or leaf, is a real entry. A page is a leaf when its left child is 0. Integers
// are little-endian except the four node address numbers inside entries, which are big-endian so
// that byte order sorts numerically. PHONE.FDX has the same tree shape with prefix keys.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fdn {

// --- Common B-tree page shape ------------------------------------------------------------
constexpr std::size_t kPageCount = 0;      // 1 byte: entries in use, 1 to 32
constexpr std::size_t kPageLeftChild = 1;  // 4 bytes: subtree below entry 0, 0 on a leaf
constexpr std::size_t kPageEntries = 5;    // entry i at kPageEntries + i * entry size
constexpr int kMaxPageEntries = 32;
constexpr int kMaxDepth = 5;  // levels a search path can hold

// --- Index header (page 0 of NODELIST.FDX, USERLIST.FDX and PHONE.FDX) ----------------------
constexpr std::size_t kHeaderRootPage = 8;   // 4 bytes
constexpr std::size_t kHeaderPageSize = 12;  // 4 bytes
constexpr std::size_t kHeaderCopySize = 16;  // bytes kept in the object

// NODELIST.FDX header extras.
constexpr std::size_t kNodelistHeaderReadSize = 263;  // bytes 0 to 262 read in one piece
constexpr std::size_t kNodelistExtension = 256;       // length byte + at most 3 characters
constexpr std::size_t kNodelistRevision = 260;        // must be 2
constexpr std::uint8_t kNodelistRevisionValue = 2;
constexpr std::size_t kDialInfoOffset = 272;  // 34-byte block kept as dialInfo
constexpr std::size_t kDialInfoSize = 34;
constexpr std::size_t kDialInfoSelector = 0;     // 16-bit word within dialInfo; 0: layout 1
constexpr std::size_t kDialInfoCountryCode = 2;  // 16-bit word within dialInfo

// --- NODELIST.FDX ------------------------------------------------------------------------
constexpr std::uint32_t kNodelistPageSize = 741;
constexpr std::size_t kNodelistEntrySize = 23;
constexpr std::size_t kNodeEntryRecordRef = 0;   // 4 bytes LE
constexpr std::size_t kNodeEntryRightChild = 4;  // 4 bytes LE
constexpr std::size_t kNodeEntryZone = 9;        // 2 bytes BE
constexpr std::size_t kNodeEntryNet = 11;        // 2 bytes BE
constexpr std::size_t kNodeEntryNode = 13;       // 2 bytes BE
constexpr std::size_t kNodeEntryPoint = 15;      // 2 bytes BE
constexpr std::size_t kNodeEntryExtraWord1 = 17;  // 2 bytes LE
constexpr std::size_t kNodeEntryExtraWord2 = 19;  // 2 bytes LE
constexpr std::size_t kNodeEntryExtraByte = 21;   // 1 byte, signed

// --- USERLIST.FDX ------------------------------------------------------------------------
constexpr std::uint32_t kUserlistPageSize = 1061;
constexpr std::size_t kUserlistEntrySize = 33;
constexpr std::size_t kUserEntryRecordRef = 0;   // 4 bytes LE
constexpr std::size_t kUserEntryRightChild = 4;  // 4 bytes LE
constexpr std::size_t kUserEntryNameKey = 8;     // 16 bytes
constexpr std::size_t kNameKeySize = 16;
constexpr std::uint8_t kNameKeyLead = 24;     // byte 0 of a name key
constexpr std::size_t kNameKeyChars = 15;     // name characters in bytes 1 to 15
constexpr std::size_t kUserEntryZone = 24;    // 2 bytes BE
constexpr std::size_t kUserEntryNet = 26;     // 2 bytes BE
constexpr std::size_t kUserEntryNode = 28;    // 2 bytes BE
constexpr std::size_t kUserEntryPoint = 30;   // 2 bytes BE
constexpr std::size_t kUserEntryExtraByte = 32;  // 1 byte, signed

// --- PHONE.FDX ---------------------------------------------------------------------------
constexpr std::uint32_t kPhonePageSize = 933;
constexpr std::size_t kPhoneEntrySize = 29;
constexpr std::size_t kPhoneEntryDataRecord = 0;  // 4 bytes LE: PHONE.FDA record number
constexpr std::size_t kPhoneEntryRightChild = 4;  // 4 bytes LE
constexpr std::size_t kPhoneEntryPrefixKey = 8;   // length byte + up to 20 characters
constexpr std::size_t kPhoneKeyMax = 20;

// --- PHONE.FDA (49-byte records, no header) ------------------------------------------------
constexpr std::size_t kPhoneRecordSize = 49;
constexpr std::size_t kPhoneRecordDialText = 4;  // length byte + up to 40 characters
constexpr std::size_t kPhoneDialTextMax = 40;
constexpr std::size_t kPhoneRecordCost = 45;     // 2 bytes LE, signed

// --- FDNODE.FDA (178-byte records, no header); also the layout of the current-record area ------
constexpr std::size_t kNodeRecordSize = 178;
constexpr std::size_t kRecordHead = 0;        // 4 bytes, not read; cleared as one 32-bit word
constexpr std::size_t kRecordWords = 5;       // four 16-bit words at 5, 7, 9, 11, not read
constexpr std::size_t kRecordWordCount = 4;
constexpr std::size_t kRecordCost = 17;        // 2 bytes LE, signed; -2: no cost of its own
constexpr std::size_t kRecordModemFlags = 19;  // 4 bytes LE
constexpr std::size_t kRecordSpeedCode = 23;   // 1 byte
constexpr std::size_t kRecordSystemName = 24;  // length byte + up to 30 characters
constexpr std::size_t kRecordPhone = 55;       // length byte + up to 40 characters
constexpr std::size_t kRecordLocation = 96;    // length byte + up to 40 characters
constexpr std::size_t kRecordSysopName = 137;  // length byte + up to 36 characters
constexpr std::size_t kSystemNameMax = 30;
constexpr std::size_t kPhoneMax = 40;
constexpr std::size_t kLocationMax = 40;
constexpr std::size_t kSysopNameMax = 36;

// --- Record references -----------------------------------------------------------------
constexpr std::uint32_t kRefKindRaw = 0x00;
constexpr std::uint32_t kRefKindNodeFda = 0x01;
constexpr std::uint32_t kRefKindNetPvt = 0x10;
constexpr std::uint32_t kRefKindPointPvt = 0x20;
constexpr std::uint32_t kRefPositionMask = 0x00FFFFFF;
inline std::uint32_t MakeRef(std::uint32_t kind, std::uint32_t position) {
  return (kind << 24) | (position & kRefPositionMask);
}

// --- SETUP.FD ----------------------------------------------------------------------------
constexpr std::size_t kSetupSize = 14699;        // bytes read in one block
constexpr std::size_t kSetupSystemPath = 9406;   // NUL-terminated text
constexpr std::size_t kSetupSemaphorePath = 9619;
constexpr std::size_t kSetupNodelistPath = 9903;
constexpr std::size_t kSetupPathField = 72;      // the program's field for each path

}  // namespace fdn
