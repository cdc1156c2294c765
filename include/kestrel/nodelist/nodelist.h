// FrontDoor compiled nodelist library: the public header.
//
// FrontDoorNode  one opened compiled nodelist (directories, options, files, resident root pages,
//                the one current node record, the last error code).
// FDNFile        one read-only file of it, opened with deny-write sharing.
// FDNFind        one search over it (exact address, sysop name, or a walk over zones, nets, nodes
//                or points), owned by the caller.
//
// Conventions: operations return 1 for success and 0 for failure, except the searches, which
// return 0 when they leave the handle on a match and 1 when they found none, and the accessors,
// which return a text address, a number or null. Every failure calls the virtual OnError with a
// code of FrontDoorNode::Error first. The library never prints and never ends the process.
// Texts are 8-bit, NUL-terminated, in the DOS code page; paths are DOS texts of at most 71
// characters. Text results point into the object and stay valid until the next fetch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class FrontDoorNode;
namespace fdn {
struct SearchAccess;
}

// Record reference held by index entries and search handles: the top byte names the data file
// (0x00 raw nodelist, 0x01 FDNODE.FDA, 0x10 FDNET.PVT, 0x20 FDPOINT.PVT), the low 24 bits give a
// byte offset or an FDNODE.FDA record number. 0 and 0xFFFFFFFF mean no record.
using FDNRecordRef = std::uint32_t;

// One index entry in 32 bits: 0xFF (NODELIST.FDX) or 0xFE (USERLIST.FDX) in the top byte, the page
// number in bits 8 to 23, the entry's position on the page in bits 0 to 7.
using FDNPosition = std::uint32_t;

constexpr std::size_t kFDNPathSize = 72;  // path fields: 71 characters and the NUL

// One file of the nodelist. The owner writes `path` (through SetPath) while the file is closed and
// reads `isOpen`; every failure passes its error number through the virtual SetError.
class FDNFile {
 public:
  FDNFile();
  FDNFile(const FDNFile&) = delete;
  FDNFile& operator=(const FDNFile&) = delete;

  virtual void ClearError();
  virtual std::int16_t SetError(std::int16_t code);
  virtual ~FDNFile();

  // Sets path to directory + name. A result that would not fit the 72-byte field is refused:
  // path is emptied, the next Open fails with ENAMETOOLONG, and the result is 0.
  int SetPath(const char* directory, const char* name);

  int Open();   // read only, deny write; 1 opened, 0 failed (errno kept in lastError)
  int Close();  // 1 closed, 0 nothing to close or the close failed
  int Seek(std::int32_t offset, std::int16_t whence);  // 0 start, 1 current, 2 end
  // Reads count items of size bytes. With exact set, a short read fails (lastError 0).
  int Read(void* buffer, std::uint16_t size, std::uint16_t count, std::int16_t exact);
  // Reads up to size bytes; returns the number read (0 without a stream). For text lines.
  std::size_t ReadSome(void* buffer, std::size_t size);
  // Reads size bytes exactly at offset with one positioned system call that leaves the stream's
  // position and buffer as they are: 1 when all were read; a short read fails (lastError 0). An
  // offset beyond a 32-bit signed file position fails with EINVAL. For headers, pages, records.
  int ReadAt(std::uint64_t offset, void* buffer, std::uint16_t size);
  // Reads up to size bytes at offset with one positioned system call; returns the number read,
  // fewer only at the end of the file. 0 on failure (errno kept in lastError; EBADF without a
  // stream, EINVAL for an offset beyond a 32-bit signed file position).
  std::size_t ReadSomeAt(std::uint64_t offset, void* buffer, std::size_t size);
  // The same through the file's block buffer, for the short reads of text lines: a read that
  // lies within the block read last makes no system call, any other refills the block from
  // offset on with one positioned read. Open and Close empty the block.
  std::size_t ReadBufferedAt(std::uint64_t offset, void* buffer, std::size_t size);
  // The bytes that ReadBufferedAt would copy, in place in the block buffer: 1 with data and
  // count set (good until the next read of the file), 0 when the block does not serve a read of
  // that size or has no memory (ReadBufferedAt then reads without it), -1 after recording a
  // failure.
  int ViewBufferedAt(std::uint64_t offset, std::size_t size, const std::uint8_t*& data,
                     std::size_t& count);
  // ReadAt through the block buffer, for fixed records that are read in order: 1 when all size
  // bytes were read, 0 otherwise (lastError 0 for a short read).
  int ReadRecordAt(std::uint64_t offset, void* buffer, std::uint16_t size);

  // The block buffer of ReadBufferedAt: its refills read kFirstBlock bytes where a read lies
  // far from the block read last, and twice as many as the last refill (up to kBlockSize) where
  // it lies at or just after it, as the reads of records in file order do.
  static constexpr std::size_t kBlockSize = 65536;
  static constexpr std::size_t kFirstBlock = 4096;
  // The file's length in bytes, the position left as it is; -1 without a stream or when the
  // length cannot be told or does not fit 32 bits signed.
  std::int32_t Size();
  // Size as first told after the open, kept until the next Close or Open: for the bounds of a
  // search, which need not see a file change while it is held open with deny-write sharing and
  // should not ask the system once per search.
  std::int32_t SizeAtOpen();

  // The file the last successful Open reached, as the system described it then; kept after
  // Close, for a reader that checks later whether the path still names that file. known is false
  // before the first open and when the system could not tell. opens counts the successful opens.
  struct Opened {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // as platform::FileIdentity gives it
  };
  const Opened& LastOpened() const { return lastOpened; }
  unsigned Opens() const { return opens; }

  char path[kFDNPathSize];
  std::int16_t isOpen;
  std::int16_t lastError;
  std::FILE* stream;

 private:
  std::int64_t PositionedRead(std::uint64_t offset, void* buffer, std::size_t size);
  std::int64_t BufferedRead(std::uint64_t offset, void* buffer, std::size_t size);
  void DropBlock();
  std::size_t NextBlockLength(std::uint64_t offset, std::size_t size);
  bool BlockHolds(std::size_t length);

  bool pathTooLong = false;
  std::int32_t sizeAtOpen = -1;  // -1: not asked since the open
  Opened lastOpened;
  unsigned opens = 0;
  // The block buffer: blockLength bytes of the file from blockOffset, allocated at the first
  // buffered read (blockCapacity bytes, grown once to kBlockSize) and kept until destruction;
  // blockAtEnd when they reach the end of the file; blockRead the length of the last refill.
  std::uint8_t* block = nullptr;
  std::size_t blockCapacity = 0;
  std::size_t blockRead = 0;
  std::uint64_t blockOffset = 0;
  std::size_t blockLength = 0;
  bool blockValid = false;
  bool blockAtEnd = false;
};

// One search. Copying a handle copies every field, the path included; the copy continues from the
// same entry. A new handle is set to "no search yet": owner null, atEnd 1, depth 0, kind none, so
// FindNext, Position and the accessors answer it without reading outside it.
class FDNFind {
 public:
  enum Kind : std::uint16_t {
    SysopKind = 0,
    NodeKind = 1,
    ZonesKind = 2,
    NetsKind = 3,
    NodesKind = 4,
    PointsKind = 5,
    NoKind = 0xFFFF,
  };

  FDNFind();
  FDNFind(const FDNFind&) = default;
  FDNFind& operator=(const FDNFind&) = default;
  virtual ~FDNFind() = default;

  // Nonzero when the current entry is to be reported as a match; this class takes every entry.
  virtual int Accept();

  // Accessors of the current entry's record, forwarded to `owner` (null without an owner).
  const char* SystemName();
  const char* Location();
  const char* SysopName();
  std::int16_t Status();  // a FrontDoorNode::SystemStatus
  std::int32_t Hub();     // the node number of the node's hub, -1 for none
  const char* Phone();
  std::int32_t Speed();
  const char* ModemFlags();
  std::int16_t TranslatePhone(char* output);  // output: 81 bytes or null

  FDNFind Advance();                      // FindNext on owner, then a copy of the handle
  FDNPosition Position() const;           // 0 for a handle whose path holds no entry
  int SetPosition(FDNPosition position);  // uses owner; 0 without one
  int SetPosition(FDNPosition position, FrontDoorNode& node);

  char key[16];
  std::uint16_t kind;
  FDNRecordRef recordRef;
  std::uint16_t zone;
  std::uint16_t net;
  std::uint16_t node;
  std::uint16_t point;
  std::int16_t extraWord1;
  std::int16_t extraWord2;
  std::uint32_t pathPage[5];  // level k (1 = root) is held at index k - 1
  std::int16_t pathSlot[5];
  std::int16_t pathCount[5];
  std::int16_t depth;
  std::int16_t extraByte;
  std::int16_t atEnd;
  std::int32_t stamp;
  FrontDoorNode* owner;
  // Successor steps the search may still take: a walk or name search may take one fewer than
  // its index can hold entries (counted from its first step) and ends with the index's error
  // when it would take one more, as it then goes round a damaged tree.
  std::uint32_t stepsLeft;
};

class FrontDoorNode {
 public:
  // Option and state bits.
  enum Option : std::uint16_t {
    NodelistIdxOnDemand = 0x0001,
    UserlistIdxOnDemand = 0x0002,
    RawNodelistOnDemand = 0x0004,
    NetPvtOnDemand = 0x0008,
    PointPvtOnDemand = 0x0010,
    NodeFdaOnDemand = 0x0020,
    PhoneFdaOnDemand = 0x0040,
    PhoneIdxOnDemand = 0x0080,
    NoNodelistRoot = 0x0100,
    NoUserlistRoot = 0x0200,
    NoPhoneRoot = 0x0400,
    NoLockFile = 0x1000,
    // USERLIST.FDX is not opened by Open: its header is read by the first sysop search, which
    // then reports the errors the open would have (for a program that may search no names).
    UserlistHeaderOnDemand = 0x2000,
    Closed = 0x8000,
  };

  // The one numbering of every failure of the library.
  enum Error : std::int16_t {
    NodelistIdxOpenFailed = 1,
    UserlistIdxOpenFailed = 2,
    RawNodelistMissing = 3,
    NodeFdaMissing = 4,
    NetPvtMissing = 5,
    PointPvtMissing = 6,
    NoMemNodelistRoot = 7,
    NoMemUserlistRoot = 8,
    NoMemRecord = 9,
    NoMemWork = 10,
    NoMemPhoneRoot = 11,
    PhoneFdaOpenFailed = 12,
    StaleFind = 13,
    PhoneIdxOpenFailed = 14,
    NoCountryCode = 15,
    NoLockSlot = 16,
    NoSystemDir = 17,
    RawNodelistUnavailable = 18,
    NodeFdaUnavailable = 19,
    NetPvtUnavailable = 20,
    PointPvtUnavailable = 21,
    BadRecord = 22,
    NodelistIdxEmpty = 23,
    UserlistIdxEmpty = 24,
    PhoneIdxEmpty = 25,
    NodelistIdxBadHeader = 26,
    UserlistIdxBadHeader = 27,
    PhoneIdxBadHeader = 28,
    NodelistClosed = 29,
    PhoneIdxReadFailed = 30,
    PhoneFdaReadFailed = 31,
  };

  // A system's status: the keyword of its line in the raw nodelist or a private list. A plain
  // node has none (Point and Boss lines count as plain); a record of FDNODE.FDA, a keyword of
  // no other kind and a line that cannot be read are unknown.
  enum SystemStatus : std::int16_t {
    UnknownStatus = 0,
    NodeStatus = 1,
    ZoneStatus = 2,
    RegionStatus = 3,
    HostStatus = 4,
    HubStatus = 5,
    PvtStatus = 6,
    HoldStatus = 7,
    DownStatus = 8,
  };

  // Slots of dataFiles, in the order of the record reference file kinds.
  enum DataSlot { RawSlot = 0, NodeFdaSlot = 1, NetPvtSlot = 2, PointPvtSlot = 3 };

  FrontDoorNode();  // closed, empty directories, task 0
  FrontDoorNode(const char* nodelistDirectory, const char* systemDirectory, std::int16_t task);
  FrontDoorNode(const char* nodelistDirectory, const char* systemDirectory, std::uint16_t opts,
                std::int16_t task);
  FrontDoorNode(const FrontDoorNode&) = delete;
  FrontDoorNode& operator=(const FrontDoorNode&) = delete;

  // --- Virtual hooks, in slot order ---
  virtual int LookupNodelistPage(std::uint8_t* buffer, std::uint32_t page);
  virtual void StoreNodelistPage(const std::uint8_t* buffer, std::uint32_t page);
  virtual int LookupUserlistPage(std::uint8_t* buffer, std::uint32_t page);
  virtual void StoreUserlistPage(const std::uint8_t* buffer, std::uint32_t page);
  virtual ~FrontDoorNode();
  virtual void OnClose();
  virtual void OnOpen();
  virtual std::int16_t OnError(std::int16_t code);
  // A page held in memory, for the page fetch to read in place instead of copying it through the
  // lookup hook; null (the base versions) to go on to the lookup hook and the file. The bytes
  // must stay as they are until the object next asks a hook for a page, as a successor step
  // reads them again without asking (see ForgetHeldPage).
  virtual const std::uint8_t* HeldNodelistPage(std::uint32_t page);
  virtual const std::uint8_t* HeldUserlistPage(std::uint32_t page);

  // --- Object ---
  int Open();
  void Close();
  int IsClosed() const;
  void SetNodelistDir(const char* directory);
  void SetSystemDir(const char* directory);
  void SetTask(std::int16_t task);
  std::int16_t GetError() const;
  void ClearError();
  void ResetRecord();
  static void UnprefixText(std::uint8_t* text);
  int CompilerBusy();
  std::uint16_t CountryCode() const;  // second word of dialInfo

  // --- Describing errors, for a caller's messages ---
  // The meaning of a code of Error in a few words ("NODELIST.FDX cannot be opened");
  // "unknown error code" for any other number.
  static const char* ErrorMeaning(std::int16_t code);
  // The file a code concerns, as this object holds it (its path, and in lastError the system's
  // error number of its last failure), or null when the code names no file: memory, a closed
  // nodelist, a stale handle, the lock slots, or a record reference of no known data file. For
  // BadRecord it is the file of the last record that could not be read.
  const FDNFile* ErrorFile(std::int16_t code) const;

  // --- Index layout and page fetch ---
  const char* AddressKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                         std::uint16_t point);
  const char* EntryKey(const std::uint8_t* entry);
  static int CompareKeys(const char* searchKey, const char* entryKey);
  int ReadNodelistPage(std::uint8_t* buffer, std::uint32_t page);
  int ReadUserlistPage(std::uint8_t* buffer, std::uint32_t page);
  // The page as ReadNodelistPage gives it, for reading in place: memory the object holds (the
  // resident root, a held page) or else buffer, filled. Held memory stays as it is until the
  // next page of either index is fetched.
  const std::uint8_t* NodelistPageBytes(std::uint8_t* buffer, std::uint32_t page);
  const std::uint8_t* UserlistPageBytes(std::uint8_t* buffer, std::uint32_t page);

  // --- Address index ---
  std::int32_t SearchAddressIndex(const char* key, std::uint32_t startPage, FDNFind& find);
  int NextAddressEntry(FDNFind& find, const std::uint8_t* pageInHand);

  // --- Name index ---
  int FindSysop(FDNFind& find, const char* name);
  int ContinueSysop(FDNFind& find);
  FDNRecordRef SearchNameIndex(const char* nameKey, std::uint32_t startPage, FDNFind& find);
  int NextNameMatch(FDNFind& find);
  static std::uint8_t UpCase(std::uint8_t c);

  // --- Searches and walks ---
  int FindNode(FDNFind& find, std::uint16_t zone, std::uint16_t net, std::uint16_t node,
               std::uint16_t point);
  int FindZones(FDNFind& find, std::uint16_t afterZone = 0);
  int FindNets(FDNFind& find, std::uint16_t zone, std::uint16_t afterNet = 0);
  int FindNodes(FDNFind& find, std::uint16_t zone, std::uint16_t net, std::uint16_t firstNode = 0);
  int FindPoints(FDNFind& find, std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                 std::uint16_t firstPoint = 0);
  int FindNext(FDNFind& find);
  int ContinueZones(FDNFind& find);
  int ContinueNets(FDNFind& find);
  int ContinueNodes(FDNFind& find);
  int ContinuePoints(FDNFind& find);

  // --- Node records ---
  // The fields of a record that ReadRecordFields can be asked for, as bits.
  enum RecordField : std::uint8_t {
    SystemField = 0x01,
    LocationField = 0x02,
    SysopField = 0x04,
    PhoneField = 0x08,
    SpeedField = 0x10,
    AllFields = 0x1F,
  };
  const char* ReadRecord(FDNRecordRef ref);
  // ReadRecord that fills only the fields asked for (bits of RecordField) of a text record in
  // recordArea and currentSpeed; the others are taken from lineArea, without reading the file,
  // when a later call asks for them of the same record. A record of FDNODE.FDA is filled whole.
  const char* ReadRecordFields(FDNRecordRef ref, unsigned fields);
  const char* RecordLine(FDNFind& find);
  const char* SystemName(FDNFind& find);
  const char* Location(FDNFind& find);
  const char* SysopName(FDNFind& find);
  // The handle's system's status (SystemStatus), read from the keyword before the system name
  // its text record's reference points at; the current record is left as it is. A closed
  // nodelist reports error 29, a data file that cannot be opened 18 to 21; both answer
  // UnknownStatus.
  std::int16_t Status(FDNFind& find);
  std::int16_t StatusOfRecord(FDNRecordRef ref);
  // The hub of the handle's node in the raw nodelist: the node number of the nearest Hub entry
  // of the same net before the node's line in the list (the node itself for a Hub); -1 for
  // none, for a point, a net's or zone's own entry and a record outside the raw nodelist. A
  // closed nodelist reports error 29.
  std::int32_t Hub(FDNFind& find);
  // "zone", "region", "host", "hub", "pvt", "hold", "down", "node"; "unknown" for any other.
  static const char* StatusName(std::int16_t status);
  const char* Phone(FDNFind& find);
  std::int32_t Speed(FDNFind& find);
  std::int32_t SpeedFromCode(std::uint8_t code) const;
  static char* ReadLine(FDNFile& file, char* area, std::size_t size);
  static const char* FieldStart(const char* text, int n);
  static void CopyField(const char* text, int n, char* destination, std::size_t capacity);

  // --- Modem flags ---
  const char* ModemFlags(FDNFind& find);
  const char* RenderFlags(std::uint32_t word);

  // --- Phone translation and cost ---
  std::int16_t TranslatePhone(FDNFind& find, char* output);  // output: 81 bytes or null
  std::int16_t TranslateNumber(const char* number, char* output, std::uint32_t rootPage);
  static int ComparePrefix(const char* number, const std::uint8_t* prefixKey, int limit);
  static int DialPrefix(const char* dialText, char* output);
  static void DialSuffix(const char* dialText, char* output);
  int ReadPhonePage(std::uint8_t* buffer, std::uint32_t page);
  int ReadPhoneRecord(std::uint8_t* buffer, std::uint32_t record);

  // --- Internal steps of the open ---
  int OpenFiles();
  // Reads USERLIST.FDX's header (and root page) now when the open left it to the first search;
  // false, with the error reported, when that fails.
  bool UserlistHeaderRead();
  std::int16_t CreateLockFile();
  void DeleteLockFile();
  static int FileExists(const char* name);

  // --- The task lock file, for a caller's notices ---
  // True when this object holds a slot and created its lock file.
  bool HoldsLockFile() const;
  // The system's error number of the exclusive create that failed for the slot held without a
  // file (a missing or read-only directory); 0 when the file was created or none was tried.
  int LockCreateError() const;
  // The system's error number of the failed deletion of the lock file by the last Close (a file
  // another program replaced, a directory that became read-only); 0 when it was deleted or none
  // was held. The next open clears it.
  int LockDeleteError() const;
  // The name of the held slot's lock file (system directory, FDNODE, slot, task suffix) into out;
  // 0 when no slot is held or the name does not fit size bytes, else 1.
  int LockFilePath(char* out, std::size_t size) const;
  // The host path under which this object created the lock file it holds (the system's own path
  // of LockFilePath, as the create found the directory), for a stop handler that deletes the
  // file by it; empty when it holds none.
  const std::string& LockFileHostPath() const;
  // Deletes the lock file now and gives up its slot, as Close does, but leaves every file open:
  // for a program that ends its process right after, whose end closes the files. A later Close
  // deletes no lock file.
  void ReleaseLockFile();

  // --- Fields, in declaration order ---
  std::int16_t notHeldOpen[4];
  std::int16_t lockSlot;
  std::int16_t taskNumber;
  std::int16_t recordLayout;
  char lineArea[255];
  char nodelistDir[kFDNPathSize];
  char systemDir[kFDNPathSize];
  FDNRecordRef currentRef;
  std::uint32_t intlDefault;
  std::uint32_t domDefault;
  std::uint8_t* nodelistRoot;  // 741 bytes, or null
  std::uint8_t* userlistRoot;  // 1061 bytes, or null
  std::uint8_t* phoneRoot;     // 933 bytes, or null
  std::uint8_t* recordArea;    // 178 bytes
  std::int32_t currentSpeed;
  std::uint8_t dialInfo[34];
  std::uint8_t nodelistHeader[16];
  std::uint8_t userlistHeader[16];
  std::uint8_t phoneHeader[16];
  std::int32_t openTime;
  char flagText[100];
  FDNFile nodelistIdx;
  FDNFile userlistIdx;
  FDNFile phoneIdx;
  FDNFile phoneData;
  FDNFile dataFiles[4];
  std::uint16_t options;
  std::int16_t errorCode;
  char nodelistExt[4];

 protected:
  // For a derived class that answers pages through the held-page hooks. LendWorkPages gives the
  // searches a page buffer of each index (741 and 1061 bytes, or null) to use instead of taking
  // one per operation; the memory stays the lender's and must outlive the lending (lend null
  // before freeing it). A search that finds the lent page in use (a search started from a hook)
  // takes one of its own. A successor step reads the page its handle stands on again from the
  // held memory that last answered it, without asking the hooks, while nothing else was fetched
  // since; ForgetHeldPage ends that, and a class must call it whenever it frees or changes held
  // memory other than inside a hook call. Open and Close call it.
  void LendWorkPages(std::uint8_t* nodelistPage, std::uint8_t* userlistPage);
  void ForgetHeldPage();

 private:
  friend struct fdn::SearchAccess;
  void Initialise(const char* nodelistDirectory, const char* systemDirectory, std::uint16_t opts,
                  std::int16_t task);
  bool lockCreated = false;  // this object created the lock file it holds
  std::string lockHostPath;  // the host path it was created under, while held
  bool userlistHeaderPending = false;  // UserlistHeaderOnDemand: not read since the open
  int lockCreateError = 0;   // errno of the failed create of the slot held without a file
  int lockDeleteError = 0;   // errno of the failed deletion of the lock file by Close
  // A directory that did not fit its field was refused: the field is empty and the open fails
  // (nodelist directory) or takes no lock file and treats the busy test as busy (system directory)
  // rather than using the current directory in its place.
  bool nodelistDirRefused = false;
  bool systemDirRefused = false;
  const FDNFile* badRecordFile = nullptr;  // the file of the last BadRecord report, or null
  // The fields of the text record takenRef that are in recordArea (RecordField bits).
  FDNRecordRef takenRef = 0;
  std::uint8_t takenFields = AllFields;
  // The lent work pages (NODELIST.FDX, USERLIST.FDX) and whether a search uses them now.
  std::uint8_t* lentWork[2] = {};
  bool lentWorkInUse[2] = {};
  // The NODELIST.FDX page that last answered an address search from held memory, or none.
  const std::uint8_t* heldStepBytes = nullptr;
  std::uint32_t heldStepPage = 0;
  char addressKeyBuffer[17] = {};
  char entryKeyBuffer[17] = {};
};
