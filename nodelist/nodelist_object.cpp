// FrontDoorNode: construction, closing, the setters, errors and the current record.
//
// The object owns four buffers (the resident root pages of the three indices and the current
// record area) and eight file objects. A root page that cannot be allocated only costs speed:
// its No...Root bit is set and the page is read from the file on every visit. Without a record
// area the object stays closed, and every later Open refuses with NoMemRecord again.
//
// Directories are held as DOS texts of at most 71 characters ending in a separator or a colon
// (or empty). A directory that would not fit with its backslash is refused, never shortened: the
// field is emptied and remembered as refused, so the open cannot silently use the current
// directory in its place.
#include <cstring>

#include "nodelist/allocation.h"
#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>

namespace {

// Copies directory into field (72 bytes) with a separator appended unless it is empty or already
// ends in a separator or a colon: a slash for a path written with slashes only (a host path such
// as /srv/fd), else a backslash, so that the file names made from it are written in one form.
// Returns false, leaving field empty, when the result would not fit 71 characters.
bool NormaliseDirectory(const char* directory, char* field) {
  field[0] = '\0';
  if (directory == nullptr) return true;
  const std::size_t length = std::strlen(directory);
  const char last = length > 0 ? directory[length - 1] : '\0';
  const bool needsSeparator = length > 0 && last != '\\' && last != '/' && last != ':';
  const bool slashes =
      std::strchr(directory, '/') != nullptr && std::strchr(directory, '\\') == nullptr;
  const std::size_t total = length + (needsSeparator ? 1 : 0);
  if (total >= kFDNPathSize) return false;
  std::memcpy(field, directory, length);
  if (needsSeparator) field[length] = slashes ? '/' : '\\';
  field[total] = '\0';
  return true;
}

}  // namespace

FrontDoorNode::FrontDoorNode() : FrontDoorNode("", "", Closed, 0) {}

FrontDoorNode::FrontDoorNode(const char* nodelistDirectory, const char* systemDirectory,
                             std::int16_t task)
    : FrontDoorNode(nodelistDirectory, systemDirectory, 0, task) {}

FrontDoorNode::FrontDoorNode(const char* nodelistDirectory, const char* systemDirectory,
                             std::uint16_t opts, std::int16_t task)
    : notHeldOpen{1, 1, 1, 1},
      lockSlot(-1),
      taskNumber(0),
      recordLayout(0),
      lineArea{},
      nodelistDir{},
      systemDir{},
      currentRef(0),
      intlDefault(0),
      domDefault(0),
      nodelistRoot(nullptr),
      userlistRoot(nullptr),
      phoneRoot(nullptr),
      recordArea(nullptr),
      currentSpeed(0),
      dialInfo{},
      nodelistHeader{},
      userlistHeader{},
      phoneHeader{},
      openTime(0),
      flagText{},
      options(0),
      errorCode(0),
      nodelistExt{} {
  Initialise(nodelistDirectory, systemDirectory, opts, task);
}

void FrontDoorNode::Initialise(const char* nodelistDirectory, const char* systemDirectory,
                               std::uint16_t opts, std::int16_t task) {
  options = opts;
  taskNumber = task;
  lockSlot = -1;
  nodelistDirRefused = !NormaliseDirectory(nodelistDirectory, nodelistDir);
  systemDirRefused = !NormaliseDirectory(systemDirectory, systemDir);
  fdn::PutLE16(dialInfo + fdn::kDialInfoCountryCode, 0);
  errorCode = 0;
  intlDefault = 0;
  domDefault = 0;

  struct RootBuffer {
    std::uint8_t*& buffer;
    std::uint16_t optionBit;
    std::size_t size;
    std::int16_t error;
  };
  const RootBuffer roots[] = {
      {nodelistRoot, NoNodelistRoot, fdn::kNodelistPageSize, NoMemNodelistRoot},
      {userlistRoot, NoUserlistRoot, fdn::kUserlistPageSize, NoMemUserlistRoot},
      {phoneRoot, NoPhoneRoot, fdn::kPhonePageSize, NoMemPhoneRoot},
  };
  for (const RootBuffer& root : roots) {
    if ((options & root.optionBit) != 0) continue;
    root.buffer = fdn::AllocateBuffer(root.size);
    if (root.buffer != nullptr) continue;
    options = static_cast<std::uint16_t>(options | root.optionBit);
    OnError(root.error);
  }

  recordArea = fdn::AllocateBuffer(fdn::kNodeRecordSize);
  if (recordArea == nullptr) {
    OnError(NoMemRecord);
    options = static_cast<std::uint16_t>(options | Closed);
    return;
  }
  if ((options & Closed) == 0) OpenFiles();
}

FrontDoorNode::~FrontDoorNode() {
  Close();
  fdn::FreeBuffer(recordArea);
  fdn::FreeBuffer(phoneRoot);
  fdn::FreeBuffer(userlistRoot);
  fdn::FreeBuffer(nodelistRoot);
  recordArea = phoneRoot = userlistRoot = nodelistRoot = nullptr;
}

// --- Virtual hooks: the base versions -----------------------------------------------------

int FrontDoorNode::LookupNodelistPage(std::uint8_t*, std::uint32_t) { return 0; }
void FrontDoorNode::StoreNodelistPage(const std::uint8_t*, std::uint32_t) {}
int FrontDoorNode::LookupUserlistPage(std::uint8_t*, std::uint32_t) { return 0; }
void FrontDoorNode::StoreUserlistPage(const std::uint8_t*, std::uint32_t) {}
void FrontDoorNode::OnClose() {}
void FrontDoorNode::OnOpen() {}
std::int16_t FrontDoorNode::OnError(std::int16_t code) { return errorCode = code; }
const std::uint8_t* FrontDoorNode::HeldNodelistPage(std::uint32_t) { return nullptr; }
const std::uint8_t* FrontDoorNode::HeldUserlistPage(std::uint32_t) { return nullptr; }

// --- Object -------------------------------------------------------------------------------

void FrontDoorNode::LendWorkPages(std::uint8_t* nodelistPage, std::uint8_t* userlistPage) {
  lentWork[0] = nodelistPage;
  lentWork[1] = userlistPage;
  lentWorkInUse[0] = lentWorkInUse[1] = false;
}

void FrontDoorNode::ForgetHeldPage() { heldStepBytes = nullptr; }

void FrontDoorNode::Close() {
  ForgetHeldPage();
  OnClose();
  nodelistIdx.Close();
  userlistIdx.Close();
  phoneIdx.Close();
  phoneData.Close();
  for (FDNFile& file : dataFiles) file.Close();
  ReleaseLockFile();
  options = static_cast<std::uint16_t>(options | Closed);
}

void FrontDoorNode::ReleaseLockFile() {
  if ((options & NoLockFile) == 0 && lockSlot != -1) {
    if (lockCreated) DeleteLockFile();
    lockSlot = -1;
  }
  lockCreated = false;
  lockHostPath.clear();
}

int FrontDoorNode::IsClosed() const { return (options & Closed) != 0 ? 1 : 0; }

void FrontDoorNode::SetNodelistDir(const char* directory) {
  if (!IsClosed()) return;
  nodelistDirRefused = !NormaliseDirectory(directory, nodelistDir);
}

void FrontDoorNode::SetSystemDir(const char* directory) {
  if (!IsClosed() || directory == nullptr || directory[0] == '\0') return;
  options = static_cast<std::uint16_t>(options & ~NoLockFile);
  systemDirRefused = !NormaliseDirectory(directory, systemDir);
}

void FrontDoorNode::SetTask(std::int16_t task) {
  if (IsClosed()) taskNumber = task;
}

std::int16_t FrontDoorNode::GetError() const { return errorCode; }

void FrontDoorNode::ClearError() { errorCode = 0; }

// --- Current record -------------------------------------------------------------------------

void FrontDoorNode::ResetRecord() {
  currentRef = 0;
  lineArea[0] = '\0';
  currentSpeed = 0;
  if (recordArea == nullptr) return;
  for (std::size_t text :
       {fdn::kRecordSystemName, fdn::kRecordPhone, fdn::kRecordLocation, fdn::kRecordSysopName}) {
    recordArea[text] = 0;
  }
  for (std::size_t i = 0; i < fdn::kRecordWordCount; ++i) {
    fdn::PutLE16(recordArea + fdn::kRecordWords + 2 * i, 0);
  }
  fdn::PutLE16(recordArea + fdn::kRecordCost, 0);
  fdn::PutLE32(recordArea + fdn::kRecordHead, 0);
  fdn::PutLE32(recordArea + fdn::kRecordModemFlags, 0);
  recordArea[fdn::kRecordSpeedCode] = 0;
}

void FrontDoorNode::UnprefixText(std::uint8_t* text) {
  const std::uint8_t length = text[0];
  if (length == 0) return;
  std::memmove(text, text + 1, length);
  text[length] = 0;
}

std::uint16_t FrontDoorNode::CountryCode() const {
  return fdn::GetLE16(dialInfo + fdn::kDialInfoCountryCode);
}
