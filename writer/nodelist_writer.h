// The writer of compiled nodelists. Every fixture of the tests, the bundled sample and the
// compiler command in tools/ are made with it.
//
// Two levels:
//  - Explicit files: a test draws the pages it needs (an entry on an internal page, an empty root,
//    a tree deeper than a search path, a count byte above 32) and encodes them.
//  - Systems: a test states its systems in a few lines and WriteNodelist makes a whole directory:
//    NODELIST.FDX and USERLIST.FDX built in bulk with a chosen fan-out, PHONE.FDX and PHONE.FDA,
//    FDNODE.FDA, the raw nodelist and the private lists.
// Layout offsets come from nodelist/layout.h. Failures to write throw std::runtime_error (the
// writer serves tests and fdcompile, which catch it; the nodelist library itself never throws).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fdtest {

struct Address {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  friend bool operator==(const Address&, const Address&) = default;
  friend auto operator<=>(const Address&, const Address&) = default;
};

using NameKey = std::array<std::uint8_t, 16>;

// 24 in byte 0, then the first 15 characters of the name upper-cased (a to z, and characters above
// 127 through platform::UpperCaseTable, as the library's search does), blank padded: the key the
// compiler stores for a sysop name.
NameKey MakeNameKey(const std::string& name);

// The same with the upper-case forms of code page codePage (437, 850 or 866); 0 takes the code
// page KESTREL_CODEPAGE names, as above.
NameKey MakeNameKey(const std::string& name, int codePage);

// The keys of names in one code page, its upper-case forms read once: for a caller that makes
// many keys (fdcompile).
class NameKeys {
 public:
  // codePage as for MakeNameKey; 0 reads the code page KESTREL_CODEPAGE names now.
  explicit NameKeys(int codePage);
  // The key of a sysop name field as a list writes it: blanks for underscores, then as
  // MakeNameKey.
  NameKey OfField(std::string_view field) const;

 private:
  std::array<std::uint8_t, 256> byteOf_;  // what each character of a field becomes in the key
};

// --- Explicit pages ----------------------------------------------------------------------

struct NodeEntry {
  std::uint32_t recordRef = 0;
  Address address;
  std::uint32_t rightChild = 0;
  std::int16_t extraWord1 = 0;
  std::int16_t extraWord2 = 0;
  std::int8_t extraByte = 0;
};

struct UserEntry {
  std::uint32_t recordRef = 0;
  NameKey nameKey{};
  Address address;
  std::uint32_t rightChild = 0;
  std::int8_t extraByte = 0;
};

struct PhoneEntry {
  std::uint32_t dataRecord = 0;
  std::string prefix;  // at most 20 characters are stored unless keyLengthOverride is set
  std::uint32_t rightChild = 0;
  int keyLengthOverride = -1;  // >= 0: written as the length byte instead of prefix.size()
};

template <class Entry>
struct Page {
  std::uint32_t leftChild = 0;  // 0: a leaf
  std::vector<Entry> entries;   // at most 32 are written
  int countOverride = -1;       // >= 0: written as the count byte instead of entries.size()
};

// Page n of a file is pages[n - 1]; page 0 is the header.
struct NodelistIndex {
  std::uint32_t rootPage = 1;
  std::uint32_t pageSize = 741;
  std::uint8_t revision = 2;
  std::string extension = "001";     // raw nodelist NODELIST.<extension>
  int extensionLengthOverride = -1;  // >= 0: written as the length byte
  std::uint16_t selector = 0;        // first word of the block at 272; 0 selects the second layout
  std::uint16_t countryCode = 0;     // second word of that block
  std::vector<Page<NodeEntry>> pages;
  std::size_t truncateTo = 0;  // > 0: the file is cut (or padded with zeros) to this size
};

struct UserlistIndex {
  std::uint32_t rootPage = 1;
  std::uint32_t pageSize = 1061;
  std::vector<Page<UserEntry>> pages;
  std::size_t truncateTo = 0;
};

struct PhoneIndex {
  std::uint32_t rootPage = 1;  // 0 for an empty table
  std::uint32_t pageSize = 933;
  std::vector<Page<PhoneEntry>> pages;
  std::size_t truncateTo = 0;
};

struct PhoneRecord {
  std::string dialText;  // at most 40 characters unless lengthOverride is set
  std::int16_t cost = 0;
  int lengthOverride = -1;
};

struct NodeRecord {
  std::int16_t cost = -2;
  std::uint32_t modemFlags = 0;
  std::uint8_t speedCode = 0;
  std::string systemName;  // 30, 40, 40 and 36 characters at most unless the override is set
  std::string phone;
  std::string location;
  std::string sysopName;
  int sysopLengthOverride = -1;  // >= 0: written as the sysop field's length byte
};

std::vector<std::uint8_t> Encode(const NodelistIndex& index);
// One page of NODELIST.FDX or USERLIST.FDX (count at most 32 entries) into the page size bytes at
// page, as Encode writes it.
void EncodePage(std::uint8_t* page, std::uint32_t leftChild, const NodeEntry* entries,
                std::size_t count);
void EncodePage(std::uint8_t* page, std::uint32_t leftChild, const UserEntry* entries,
                std::size_t count);
std::vector<std::uint8_t> Encode(const UserlistIndex& index);
std::vector<std::uint8_t> Encode(const PhoneIndex& index);
std::vector<std::uint8_t> EncodePhoneData(const std::vector<PhoneRecord>& records);
std::vector<std::uint8_t> EncodeNodeData(const std::vector<NodeRecord>& records);

// Bulk building: a B-tree over entries already in ascending key order, with at most fanout
// (2 to 32) entries a page, every page but the root at least half full where the count allows.
// Pages are numbered from firstPage on; returns the pages and sets rootPage. Entries' rightChild
// fields are overwritten. The depth is the smallest the fan-out allows: a tree of depth d holds
// at most (fanout + 1)^d - 1 entries (fan-out 2: 242 entries in 5 levels, 243 need 6). No
// entries give no pages and rootPage 0. A fan-out outside 2 to 32 or a firstPage of 0 throws
// std::invalid_argument.
std::vector<Page<NodeEntry>> BuildTree(std::vector<NodeEntry> sorted, int fanout,
                                       std::uint32_t& rootPage, std::uint32_t firstPage = 1);
std::vector<Page<UserEntry>> BuildTree(std::vector<UserEntry> sorted, int fanout,
                                       std::uint32_t& rootPage, std::uint32_t firstPage = 1);
std::vector<Page<PhoneEntry>> BuildTree(std::vector<PhoneEntry> sorted, int fanout,
                                        std::uint32_t& rootPage, std::uint32_t firstPage = 1);

// Depth of a tree built by BuildTree with firstPage 1 (1 = the root is a leaf, 0 for root 0).
int TreeDepth(const std::vector<Page<NodeEntry>>& pages, std::uint32_t rootPage);
int TreeDepth(const std::vector<Page<UserEntry>>& pages, std::uint32_t rootPage);
int TreeDepth(const std::vector<Page<PhoneEntry>>& pages, std::uint32_t rootPage);

// --- Systems ---------------------------------------------------------------------------

enum class Source { Raw, NodeFda, NetPvt, PointPvt };

struct System {
  Address address;
  Source source = Source::Raw;
  std::string systemName = "Some_System";  // text records: written as they stand (underscores)
  std::string location = "Some_Town";
  std::string sysop = "John_Doe";
  std::string phone = "-Unpublished-";
  std::uint32_t speed = 9600;
  std::string flags = "CM,XA";  // text records: the rest of the line after the speed field
  // FDNODE.FDA records (Source::NodeFda): the texts above with blanks for underscores, and these.
  std::int16_t cost = -2;
  std::uint32_t modemFlags = 0;
  std::uint8_t speedCode = 5;
  bool inNodelistIndex = true;
  bool inUserlist = true;  // USERLIST.FDX key from the sysop name with '_' read as blank
};

struct PhoneRule {
  std::string prefix;  // "DOM", "INTL" or a number prefix such as "49-89"
  std::string dialText;
  std::int16_t cost = 0;
};

struct Nodelist {
  std::vector<System> systems;
  // Sorted by prefix (byte order, a prefix before its extensions) when written. PHONE.FDA record 0
  // is a filler, so that record number 0 means "none"; rules get records 1 onwards. With no rules
  // the table holds DOM ("0", cost 0) and INTL ("00", cost 0), unless emptyPhoneTable is set,
  // which writes a PHONE.FDX whose root page number is 0.
  std::vector<PhoneRule> phoneRules;
  bool emptyPhoneTable = false;
  std::string extension = "001";
  std::uint16_t selector = 0;  // 0: second record layout
  std::uint16_t countryCode = 49;
  int nodelistFanout = 32;
  int userlistFanout = 32;
  int phoneFanout = 32;
  // Files to leave out of the directory, by name ("FDNODE.FDA", "NODELIST.001", ...).
  std::vector<std::string> omit;
  // Write file names in lower case, as a Linux copy of the files might hold them.
  bool lowerCaseNames = false;
};

// What WriteNodelist wrote: the reference each system got, in the order of systems.
struct WrittenNodelist {
  std::vector<std::uint32_t> refs;
  int nodelistDepth = 0;
  int userlistDepth = 0;
  int phoneDepth = 0;
};

// Writes every file of the nodelist into the host directory dir (created when missing). Text
// records are lines of the form "<keyword>,<number>,<system>,<location>,<sysop>,<phone>,<speed>,
// <flags>\r\n" and the reference points at the system name, as in a FidoNet nodelist; a line
// without flags ends after the speed. Lines are in address order. A text file that grows past
// the 24-bit position of a reference (16 MiB) throws std::length_error rather than wrap; an
// extension above 3 characters, a phone prefix above 20 or a dial text above 40 throws
// std::invalid_argument (explicit pages and records can still draw those).
WrittenNodelist WriteNodelist(const std::string& dir, const Nodelist& nodelist);

// --- Large lists ------------------------------------------------------------------------

// One system of a large list: its record's fields as the text of a nodelist line from the system
// name on, "<system>,<location>,<sysop>,<phone>,<speed>[,<flags>]" with underscores for blanks,
// held by the caller.
struct LineSystem {
  Address address;
  Source source = Source::Raw;
  std::string_view fields;
};

// What a large list is written with; systems must be in ascending address order, without
// duplicates (std::invalid_argument otherwise).
struct LargeNodelist {
  std::vector<LineSystem> systems;
  std::string extension = "001";
  std::uint16_t countryCode = 49;
  // The dial texts of the phone table's DOM and INTL records (both cost 0): the national and
  // the international prefix. At most 40 characters (std::invalid_argument otherwise).
  std::string domesticDial = "0";
  std::string internationalDial = "00";
  // The code page whose upper-case forms make the name keys (MakeNameKey); 0 for the one
  // KESTREL_CODEPAGE names.
  int codePage = 0;
  // Text data files kept as they are given, such as a published nodelist: when set, the raw
  // nodelist (rawText) or FDPOINT.PVT (pointPvtText) is written as exactly these bytes, and each
  // system of that file has fields that view a part of the text (std::invalid_argument
  // otherwise): its reference takes the offset where the fields begin. Unset, the file is made of
  // one line per system as below.
  std::optional<std::string_view> rawText;
  std::optional<std::string_view> pointPvtText;
};

// The most bytes a text data file (the raw nodelist, FDNET.PVT, FDPOINT.PVT) may hold so that
// the offset of every line fits the 24 bits of a record reference.
constexpr std::size_t kTextFileLimit = 0x01000000;

// The size that a text data file of these systems would have.
std::size_t TextFileSize(const std::vector<LineSystem>& systems, Source source);

// Writes the same files as WriteNodelist (fan-out 32, the default phone table unless the dial
// texts say otherwise) with the indices streamed into their files page by page: beyond the
// systems it holds one USERLIST.FDX key per system and one page per tree level. FDNODE.FDA records
// take the texts with blanks for underscores, speed code 5 and cost -2. Returns the depths (refs
// stay empty). A text file made of lines that would pass kTextFileLimit, or a reference into a
// kept text at an offset past it, throws std::length_error naming the file and the limit.
WrittenNodelist WriteLargeNodelist(const std::string& dir, const LargeNodelist& list);

// The pieces WriteLargeNodelist writes with, for a caller that holds its systems in a form of its
// own and writes the text data files itself (fdcompile): the files come out byte for byte as
// WriteLargeNodelist writes them.

// A file written piece by piece, from its start (std::runtime_error "cannot create PATH" and
// "cannot write PATH"). Seek moves to an offset, past the end too: the gap reads as zeros. A file
// larger than one piece of 128 KiB is written behind the caller by a thread of its own, which
// also asks the system to start writing it to the disk as it grows (platform::StartWriteBack), so
// that a caller that syncs the file when it is done waits little; a failure of that thread is
// thrown by the next Write, Seek or Close.
//
// Given the file it is to replace (kept), the file is compared with it as it is written, and
// nothing is written while every byte is the kept file's; at the first piece that differs (or a
// Seek) the bytes before it are copied from the kept file and writing goes on ("cannot read
// KEPT" when they cannot be). A file that comes out byte for byte the kept one, whole, is never
// written: Close deletes the new file, and SameAsKept() says so, so that the kept one can stay.
// A kept file that cannot be opened is not compared with.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path, const std::string& kept = "");
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void Write(const void* data, std::size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Seek(std::uint64_t offset);
  void Close();
  // After Close: the file given was the kept file, byte for byte, and the new file is gone.
  bool SameAsKept() const { return same_; }

 private:
  struct Sink;
  struct Behind;
  void Send();
  void Drain();
  [[noreturn]] void Fail() const;

  std::unique_ptr<Sink> sink_;
  std::vector<char> piece_;  // the bytes not handed on yet
  std::unique_ptr<Behind> behind_;
  bool same_ = false;
};

// The host directory dir and its parents, made when missing (std::runtime_error
// "cannot create DIR: WHY").
void MakeDirectory(const std::string& dir);

// The record reference of a text record whose fields begin at offset in its file, and of
// FDNODE.FDA record number record; past the 24 bits of a reference, std::length_error naming
// the file and the limit.
std::uint32_t TextRecordRef(Source source, std::uint64_t offset);
std::uint32_t NodeDataRecordRef(std::uint64_t record);

// The USERLIST.FDX key of a system whose fields are "<system>,<location>,<sysop>,...": its sysop
// name with blanks for underscores, upper-cased by codePage (as MakeNameKey).
NameKey NameKeyOfFields(std::string_view fields, int codePage);

// The FDNODE.FDA record of such fields: the texts with blanks for underscores, speed code 5 and
// cost -2.
NodeRecord NodeRecordOfFields(std::string_view fields);

// FDNODE.FDA written record by record, in any order of record numbers; the records written
// last stand, and records never written read as zeros.
class NodeDataFile {
 public:
  // kept: as OutputFile's.
  explicit NodeDataFile(const std::string& path, const std::string& kept = "");
  void Put(std::uint32_t record, const NodeRecord& data);
  // The record NodeRecordOfFields(fields) gives, encoded without making one.
  void PutFields(std::uint32_t record, std::string_view fields);
  void Close();

 private:
  void Flush();
  OutputFile out_;
  std::uint32_t next_ = 0;  // the record number that follows those in batch_
  std::vector<NodeRecord> batch_;
};

// NODELIST.FDX and USERLIST.FDX of count entries in key order, entryAt(i) giving entry i, in the
// shape of BuildTree's trees with fan-out 32, written page by page (one page per level held).
// Returns the tree's depth. NODELIST.FDX's header names the raw nodelist NODELIST.<extension>
// (at most 3 characters, std::invalid_argument otherwise) and holds the country code.
// kept: as OutputFile's.
int WriteNodelistIndex(const std::string& path, std::size_t count,
                       const std::function<NodeEntry(std::size_t)>& entryAt,
                       const std::string& extension, std::uint16_t countryCode,
                       const std::string& kept = "");
int WriteUserlistIndex(const std::string& path, std::size_t count,
                       const std::function<UserEntry(std::size_t)>& entryAt,
                       const std::string& kept = "");

// PHONE.FDX and PHONE.FDA of the two defaults: DOM dials domesticDial, INTL
// internationalDial, both cost 0 (at most 40 characters, std::invalid_argument otherwise). The
// files of their names in keptDir, when given, are their kept files (as OutputFile's).
void WriteDefaultPhoneTable(const std::string& dir, const std::string& domesticDial,
                            const std::string& internationalDial, const std::string& keptDir = "");

// A SETUP.FD of 14699 bytes (or size bytes) with the three path texts at their offsets. A text
// may be longer than the program's 72-byte field, but one that would reach the next path's
// offset throws std::runtime_error.
std::vector<std::uint8_t> EncodeSetup(const std::string& systemPath,
                                      const std::string& semaphorePath,
                                      const std::string& nodelistPath, std::size_t size = 14699);

// --- Files -----------------------------------------------------------------------------

// Whole files, written as they are given (std::runtime_error on failure); kept: as OutputFile's.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
               const std::string& kept = "");
void WriteFile(const std::string& path, const std::string& text, const std::string& kept = "");

}  // namespace fdtest
