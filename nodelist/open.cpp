// Opening the nodelist, the task lock files and the busy test.
//
// The open runs in a fixed order: the task lock file first, before any nodelist file is touched;
// NODELIST.FDX (which names the raw nodelist), USERLIST.FDX and PHONE.FDX with their headers and
// resident root pages; the raw nodelist; the optional data files; the phone defaults (looked up
// in PHONE.FDX); and the open time last, after everything that can fail, so that search handles
// made before the open are refused afterwards. A step that makes the open fail reports its code,
// closes everything again (deleting the lock file) and answers 0.
//
// Choices made here:
//  - Open on an open object closes it first, so it never holds two lock slots or leaks a stream.
//    Open on an object without a record area refuses with NoMemRecord.
//  - The 34-byte block at 272 belongs to the NODELIST.FDX header; a file too short to hold it
//    has a bad header. The block replaces dialInfo only when it was read whole.
//  - An extension longer than three characters, or one holding a path separator or a drive
//    colon, does not name a file beside the index: the header counts as bad.
//  - A root page that cannot be read whole, has no entries or more than fit a page, or whose
//    number is 0, is reported with the index's code and the resident copy is emptied, so that
//    searches report the same code instead of using a stale or partial page.
//  - A lock slot whose exclusive create failed for a reason other than "exists" is held without
//    a file; Close deletes a lock file only when this object created it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "platform/platform.h"

namespace {

constexpr int kLockSlots = 256;
constexpr std::size_t kExtensionChars = 3;
// Room for a semaphore name: a 71-character directory, an 8.3 name and a task number of up to
// six characters ("-32768").
constexpr std::size_t kSemaphoreNameSize = kFDNPathSize + 32;

using Error = FrontDoorNode::Error;

// The extension of lock and freeze files: the task number in decimal.
void TaskSuffix(std::int16_t task, char* out, std::size_t size) {
  std::snprintf(out, size, "%d", static_cast<int>(task));
}

void LockFileName(const char* systemDir, int slot, std::int16_t task, char* out, std::size_t size) {
  char suffix[8] = "BSY";
  if (task != 0) TaskSuffix(task, suffix, sizeof suffix);
  std::snprintf(out, size, "%sFDNODE%x.%s", systemDir, static_cast<unsigned>(slot), suffix);
}

// Reads size bytes at offset; false unless all of them were read.
bool ReadAt(FDNFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
  return file.ReadAt(offset, buffer, static_cast<std::uint16_t>(size)) != 0;
}

// The first two pages of an index file, read at once: the header, and page 1, where the root page
// of a small index lies, or of one written from its root down.
struct IndexStart {
  std::uint8_t bytes[2 * fdn::kUserlistPageSize];  // room for the largest pages
  std::size_t got = 0;
};

// Reads the start of file, two pages of pageSize. True when at least need bytes came; otherwise
// the need bytes are read again as one exact read, so that the file records why they are not
// there as for any header read.
bool ReadStart(FDNFile& file, std::uint32_t pageSize, std::size_t need, IndexStart& start) {
  static_assert(fdn::kNodelistPageSize <= fdn::kUserlistPageSize &&
                fdn::kPhonePageSize <= fdn::kUserlistPageSize);
  start.got = file.ReadSomeAt(0, start.bytes, 2 * std::size_t{pageSize});
  if (start.got >= need) return true;
  start.got = 0;
  if (!ReadAt(file, 0, start.bytes, need)) return false;
  start.got = need;
  return true;
}

// Reads the root page named by header into root (pageSize bytes), from start when it holds the
// page. False when the page number is 0, the page cannot be read whole, or its count is 0 or
// above a page's capacity; root is then emptied.
bool ReadRootPage(FDNFile& file, const std::uint8_t* header, std::uint32_t pageSize,
                  const IndexStart& start, std::uint8_t* root) {
  const std::uint32_t page = fdn::GetLE32(header + fdn::kHeaderRootPage);
  const std::uint64_t offset = std::uint64_t{page} * pageSize;
  const bool held = page != 0 && offset + pageSize <= start.got;
  if (held) std::memcpy(root, start.bytes + offset, pageSize);
  bool good = held || (page != 0 && ReadAt(file, offset, root, pageSize));
  good = good && root[fdn::kPageCount] != 0 && root[fdn::kPageCount] <= fdn::kMaxPageEntries;
  if (!good) std::memset(root, 0, pageSize);
  return good;
}

std::uint32_t HeaderPageSize(const std::uint8_t* header) {
  return fdn::GetLE32(header + fdn::kHeaderPageSize);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ThreeDigits(const char* extension) {
  return IsDigit(extension[0]) && IsDigit(extension[1]) && IsDigit(extension[2]);
}

// Takes the length-prefixed extension at the start of field (4 bytes) into extension (4 bytes).
// False when it does not fit three characters or would lead out of the nodelist directory.
bool TakeExtension(const std::uint8_t* field, char* extension) {
  std::uint8_t text[kExtensionChars + 1];
  std::memcpy(text, field, sizeof text);
  if (text[0] > kExtensionChars) return false;
  FrontDoorNode::UnprefixText(text);
  const char* plain = reinterpret_cast<const char*>(text);
  if (std::strpbrk(plain, "\\/:") != nullptr) return false;
  std::memcpy(extension, text, sizeof text);
  extension[kExtensionChars] = '\0';
  return true;
}

// The steps of the open. A step that can make the open fail returns its error code (0 for
// none); the others report their own codes and let the open go on.
struct OpenStep {
  FrontDoorNode& node;

  // Writes name into file's path unless the file is open.
  void Name(FDNFile& file, const char* name) const {
    if (file.isOpen == 0) file.SetPath(node.nodelistDir, name);
  }

  Error NodelistIndex() const {
    FDNFile& file = node.nodelistIdx;
    Name(file, "NODELIST.FDX");
    if (file.Open() == 0) return FrontDoorNode::NodelistIdxOpenFailed;
    // The header and the block at 272 after it come with the start of the file: a file too short
    // for either has a bad header.
    static_assert(fdn::kDialInfoOffset >= fdn::kNodelistHeaderReadSize);
    constexpr std::size_t kWhole = fdn::kDialInfoOffset + fdn::kDialInfoSize;
    IndexStart start;
    const bool whole = ReadStart(file, fdn::kNodelistPageSize, kWhole, start);
    if (!whole && !ReadAt(file, 0, start.bytes, fdn::kNodelistHeaderReadSize)) {
      return FrontDoorNode::NodelistIdxBadHeader;
    }
    const std::uint8_t* header = start.bytes;
    std::memcpy(node.nodelistHeader, header, fdn::kHeaderCopySize);
    if (HeaderPageSize(header) != fdn::kNodelistPageSize ||
        header[fdn::kNodelistRevision] != fdn::kNodelistRevisionValue) {
      return FrontDoorNode::NodelistIdxBadHeader;
    }
    if (!whole) return FrontDoorNode::NodelistIdxBadHeader;
    TakeDialInfo(header + fdn::kDialInfoOffset);
    if ((node.options & FrontDoorNode::NoNodelistRoot) == 0 &&
        !ReadRootPage(file, node.nodelistHeader, fdn::kNodelistPageSize, start,
                      node.nodelistRoot)) {
      node.OnError(FrontDoorNode::NodelistIdxEmpty);
    }
    if (!TakeExtension(header + fdn::kNodelistExtension, node.nodelistExt)) {
      return FrontDoorNode::NodelistIdxBadHeader;
    }
    if ((node.options & FrontDoorNode::NodelistIdxOnDemand) != 0) file.Close();
    return Error{};
  }

  // The block at 272: its first word selects the record layout; with layout 1 its second word
  // is the own country code, otherwise the country code keeps its earlier value.
  void TakeDialInfo(const std::uint8_t* block) const {
    const std::uint16_t countryCode = node.CountryCode();
    std::memcpy(node.dialInfo, block, fdn::kDialInfoSize);
    if (fdn::GetLE16(block + fdn::kDialInfoSelector) == 0) {
      node.recordLayout = 1;
      return;
    }
    node.recordLayout = 0;
    fdn::PutLE16(node.dialInfo + fdn::kDialInfoCountryCode, countryCode);
  }

  // USERLIST.FDX and PHONE.FDX: open, header, resident root page, closed again on demand.
  struct Index {
    FDNFile& file;
    const char* name;
    std::uint8_t* header;
    std::uint32_t pageSize;
    std::uint8_t* root;
    std::uint16_t noRootBit;
    std::uint16_t onDemandBit;
    Error openFailed;
    Error badHeader;
    Error empty;
  };

  Error OtherIndex(const Index& index) const {
    Name(index.file, index.name);
    if (index.file.Open() == 0) return index.openFailed;
    IndexStart start;
    if (!ReadStart(index.file, index.pageSize, fdn::kHeaderCopySize, start)) return index.badHeader;
    std::memcpy(index.header, start.bytes, fdn::kHeaderCopySize);
    if (HeaderPageSize(index.header) != index.pageSize) return index.badHeader;
    if ((node.options & index.noRootBit) == 0 &&
        !ReadRootPage(index.file, index.header, index.pageSize, start, index.root)) {
      node.OnError(index.empty);
    }
    if ((node.options & index.onDemandBit) != 0) index.file.Close();
    return Error{};
  }

  Error UserlistIndex() const {
    return OtherIndex({node.userlistIdx, "USERLIST.FDX", node.userlistHeader,
                       fdn::kUserlistPageSize, node.userlistRoot, FrontDoorNode::NoUserlistRoot,
                       FrontDoorNode::UserlistIdxOnDemand, FrontDoorNode::UserlistIdxOpenFailed,
                       FrontDoorNode::UserlistIdxBadHeader, FrontDoorNode::UserlistIdxEmpty});
  }

  Error PhoneIndex() const {
    return OtherIndex({node.phoneIdx, "PHONE.FDX", node.phoneHeader, fdn::kPhonePageSize,
                       node.phoneRoot, FrontDoorNode::NoPhoneRoot, FrontDoorNode::PhoneIdxOnDemand,
                       FrontDoorNode::PhoneIdxOpenFailed, FrontDoorNode::PhoneIdxBadHeader,
                       FrontDoorNode::PhoneIdxEmpty});
  }

  // Names an optional file and opens it unless its option keeps it closed. True when it is open
  // or was not to be opened.
  bool Optional(FDNFile& file, const char* name, std::uint16_t onDemandBit) const {
    Name(file, name);
    if ((node.options & onDemandBit) != 0) return true;
    return file.Open() != 0;
  }

  Error RawNodelist() const {
    char name[sizeof "NODELIST." + kExtensionChars];
    std::snprintf(name, sizeof name, "NODELIST.%s", node.nodelistExt);
    FDNFile& file = node.dataFiles[FrontDoorNode::RawSlot];
    const bool onDemand = (node.options & FrontDoorNode::RawNodelistOnDemand) != 0;
    if (Optional(file, name, FrontDoorNode::RawNodelistOnDemand)) {
      if (!onDemand) node.notHeldOpen[FrontDoorNode::RawSlot] = 0;
      return Error{};
    }
    if (ThreeDigits(node.nodelistExt)) return FrontDoorNode::RawNodelistUnavailable;
    node.OnError(FrontDoorNode::RawNodelistMissing);
    return Error{};
  }

  void DataFile(int slot, const char* name, std::uint16_t onDemandBit, Error missing) const {
    FDNFile& file = node.dataFiles[slot];
    if (!Optional(file, name, onDemandBit)) {
      node.OnError(missing);
      return;
    }
    if ((node.options & onDemandBit) == 0) node.notHeldOpen[slot] = 0;
  }
};

}  // namespace

int FrontDoorNode::Open() {
  if (recordArea == nullptr) {
    OnError(NoMemRecord);
    return 0;
  }
  if (!IsClosed()) Close();
  ForgetHeldPage();
  OnOpen();
  options = static_cast<std::uint16_t>(options & ~Closed);
  return OpenFiles();
}

int FrontDoorNode::OpenFiles() {
  if ((options & NoLockFile) == 0) lockSlot = CreateLockFile();
  for (std::int16_t& flag : notHeldOpen) flag = 1;
  if (IsClosed()) return 1;

  const OpenStep step{*this};
  auto fail = [this](Error code) {
    OnError(code);
    Close();
    return 0;
  };
  if (nodelistDirRefused) {
    nodelistIdx.SetError(static_cast<std::int16_t>(ENAMETOOLONG));
    return fail(NodelistIdxOpenFailed);
  }
  if (Error e = step.NodelistIndex(); e != Error{}) return fail(e);
  userlistHeaderPending = (options & UserlistHeaderOnDemand) != 0;
  if (userlistHeaderPending) {
    step.Name(userlistIdx, "USERLIST.FDX");
  } else if (Error e = step.UserlistIndex(); e != Error{}) {
    return fail(e);
  }
  if (Error e = step.PhoneIndex(); e != Error{}) return fail(e);
  if (Error e = step.RawNodelist(); e != Error{}) return fail(e);
  step.DataFile(NodeFdaSlot, "FDNODE.FDA", NodeFdaOnDemand, NodeFdaMissing);
  step.DataFile(NetPvtSlot, "FDNET.PVT", NetPvtOnDemand, NetPvtMissing);
  step.DataFile(PointPvtSlot, "FDPOINT.PVT", PointPvtOnDemand, PointPvtMissing);
  if (!step.Optional(phoneData, "PHONE.FDA", PhoneFdaOnDemand)) OnError(PhoneFdaOpenFailed);

  const std::uint32_t phoneRootPage = fdn::GetLE32(phoneHeader + fdn::kHeaderRootPage);
  TranslateNumber("INTL", nullptr, phoneRootPage);
  TranslateNumber("DOM", nullptr, phoneRootPage);
  currentRef = 0;
  openTime = static_cast<std::int32_t>(platform::Now());
  return 1;
}

bool FrontDoorNode::UserlistHeaderRead() {
  if (!userlistHeaderPending) return true;
  if (IsClosed()) return false;
  const Error e = OpenStep{*this}.UserlistIndex();
  if (e != Error{}) {
    userlistIdx.Close();
    OnError(e);
    return false;
  }
  userlistHeaderPending = false;
  return true;
}

// --- Task lock files -------------------------------------------------------------------------

std::int16_t FrontDoorNode::CreateLockFile() {
  lockCreateError = 0;
  lockDeleteError = 0;
  lockHostPath.clear();
  if (systemDir[0] == '\0') {
    OnError(NoSystemDir);
    options = static_cast<std::uint16_t>(options | NoLockFile);
    return -1;
  }
  char name[kSemaphoreNameSize];
  for (int slot = 0; slot < kLockSlots; ++slot) {
    LockFileName(systemDir, slot, taskNumber, name, sizeof name);
    const int result = platform::CreateExclusive(name, &lockHostPath);
    if (result == EEXIST) continue;
    lockCreated = result == 0;
    if (!lockCreated) lockHostPath.clear();
    lockCreateError = result;
    return static_cast<std::int16_t>(slot);
  }
  OnError(NoLockSlot);
  return -1;
}

void FrontDoorNode::DeleteLockFile() {
  if (lockSlot < 0) return;
  char name[kSemaphoreNameSize];
  LockFileName(systemDir, lockSlot, taskNumber, name, sizeof name);
  lockDeleteError = platform::DeleteFile(name);
}

bool FrontDoorNode::HoldsLockFile() const { return lockSlot >= 0 && lockCreated; }

int FrontDoorNode::LockCreateError() const { return lockSlot >= 0 ? lockCreateError : 0; }

int FrontDoorNode::LockDeleteError() const { return lockDeleteError; }

const std::string& FrontDoorNode::LockFileHostPath() const { return lockHostPath; }

int FrontDoorNode::LockFilePath(char* out, std::size_t size) const {
  if (lockSlot < 0 || out == nullptr || size == 0) return 0;
  char name[kSemaphoreNameSize];
  LockFileName(systemDir, lockSlot, taskNumber, name, sizeof name);
  if (std::strlen(name) >= size) return 0;
  std::memcpy(out, name, std::strlen(name) + 1);
  return 1;
}

int FrontDoorNode::FileExists(const char* name) { return platform::IsPlainFile(name) ? 1 : 0; }

// --- Busy test ---------------------------------------------------------------------------------

int FrontDoorNode::CompilerBusy() {
  bool busy = systemDirRefused;
  if (!busy) {
    char suffix[8];
    TaskSuffix(taskNumber, suffix, sizeof suffix);
    char name[kSemaphoreNameSize];
    std::snprintf(name, sizeof name, "%sFDNC.NOW", systemDir);
    busy = FileExists(name) != 0;
    std::snprintf(name, sizeof name, "%sFDNLFREZ.ALL", systemDir);
    busy = (FileExists(name) != 0) || busy;
    std::snprintf(name, sizeof name, "%sFDNLFREZ.%s", systemDir, suffix);
    busy = (FileExists(name) != 0) || busy;
  }
  if (busy && IsClosed()) return 0;
  if (!busy && !IsClosed()) return 1;
  if (busy) {
    Close();
    return 2;
  }
  return Open() != 0 ? 3 : 4;
}
