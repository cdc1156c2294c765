// FDNFile: one read-only file of the nodelist.
//
// The file is opened through the platform layer with deny-write sharing, so other programs can
// read it but not write it while it is open. Every failure passes its error number through the
// virtual SetError: the C library's errno for a failed open, close or seek, 0 for a short exact
// read. Headers, pages and records are read with one positioned system call each, which neither
// uses nor moves the stream's position and buffer; text lines are read through a block buffer of
// the object, so the records of neighbouring lines cost one read between them. Two cases the C
// library would not catch are answered here:
//  - a path that did not fit the 72-byte field was refused by SetPath; the next Open fails with
//    ENAMETOOLONG instead of opening whatever a shortened name would find;
//  - Seek and the reads on an object that holds no stream fail with EBADF and touch nothing.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "nodelist/allocation.h"
#include <kestrel/nodelist/nodelist.h>
#include "platform/platform.h"
#include "platform/positioned_read.h"
#include "platform/stream_size.h"

namespace {

std::int16_t ErrorNumber(int value) { return static_cast<std::int16_t>(value); }

bool ToStdioOrigin(std::int16_t whence, int& origin) {
  switch (whence) {
    case 0:
      origin = SEEK_SET;
      return true;
    case 1:
      origin = SEEK_CUR;
      return true;
    case 2:
      origin = SEEK_END;
      return true;
    default:
      return false;
  }
}

constexpr std::uint64_t kLargestOffset = std::numeric_limits<std::int32_t>::max();

}  // namespace

FDNFile::FDNFile() : path{}, isOpen(0), lastError(0), stream(nullptr) {}

void FDNFile::ClearError() { lastError = 0; }

std::int16_t FDNFile::SetError(std::int16_t code) { return lastError = code; }

FDNFile::~FDNFile() {
  Close();
  isOpen = 0;
  fdn::FreeBuffer(block);
}

void FDNFile::DropBlock() {
  blockValid = false;
  blockLength = 0;
}

int FDNFile::SetPath(const char* directory, const char* name) {
  if (directory == nullptr) directory = "";
  if (name == nullptr) name = "";
  const std::size_t dirLength = std::strlen(directory);
  const std::size_t nameLength = std::strlen(name);
  if (dirLength + nameLength >= kFDNPathSize) {
    path[0] = '\0';
    pathTooLong = true;
    return 0;
  }
  std::memcpy(path, directory, dirLength);
  std::memcpy(path + dirLength, name, nameLength + 1);
  pathTooLong = false;
  return 1;
}

int FDNFile::Open() {
  if (stream != nullptr) Close();
  DropBlock();
  sizeAtOpen = -1;
  const bool unterminated = std::memchr(path, '\0', kFDNPathSize) == nullptr;
  if (unterminated || (pathTooLong && path[0] == '\0')) {
    SetError(ErrorNumber(ENAMETOOLONG));
    return 0;
  }
  platform::FileIdentity identity;
  stream = platform::OpenShared(path, "rb", platform::Share::DenyWrite, identity);
  if (stream == nullptr) {
    SetError(ErrorNumber(errno));
    return 0;
  }
  isOpen = 1;
  ++opens;
  lastOpened = Opened{identity.error == 0, identity.device, identity.file, identity.size,
                      identity.modified};
  // The size the open saw is the size a search bounds itself by (SizeAtOpen).
  if (lastOpened.known && identity.size >= 0 &&
      identity.size <= std::numeric_limits<std::int32_t>::max()) {
    sizeAtOpen = static_cast<std::int32_t>(identity.size);
  }
  return 1;
}

int FDNFile::Close() {
  DropBlock();
  sizeAtOpen = -1;
  if (stream == nullptr) return 0;
  const int result = std::fclose(stream);
  const int error = errno;
  stream = nullptr;
  if (result != 0) {
    SetError(ErrorNumber(error));
    return 0;
  }
  isOpen = 0;
  return 1;
}

int FDNFile::Seek(std::int32_t offset, std::int16_t whence) {
  if (stream == nullptr) {
    SetError(ErrorNumber(EBADF));
    return 0;
  }
  int origin = SEEK_SET;
  if (!ToStdioOrigin(whence, origin)) {
    SetError(ErrorNumber(EINVAL));
    return 0;
  }
  if (std::fseek(stream, static_cast<long>(offset), origin) != 0) {
    SetError(ErrorNumber(errno));
    return 0;
  }
  return 1;
}

int FDNFile::Read(void* buffer, std::uint16_t size, std::uint16_t count, std::int16_t exact) {
  if (stream == nullptr) {
    SetError(ErrorNumber(EBADF));
    return 0;
  }
  const std::size_t items = std::fread(buffer, size, count, stream);
  if (exact != 0 && items != count) {
    SetError(0);
    return 0;
  }
  return 1;
}

std::size_t FDNFile::ReadSome(void* buffer, std::size_t size) {
  if (stream == nullptr) {
    SetError(ErrorNumber(EBADF));
    return 0;
  }
  return std::fread(buffer, 1, size, stream);
}

// One positioned read of up to size bytes: the number read, or -1 after recording the failure.
std::int64_t FDNFile::PositionedRead(std::uint64_t offset, void* buffer, std::size_t size) {
  if (stream == nullptr) {
    SetError(ErrorNumber(EBADF));
    return -1;
  }
  if (offset > kLargestOffset) {
    SetError(ErrorNumber(EINVAL));
    return -1;
  }
  const std::int64_t got = platform::ReadAt(stream, offset, buffer, size);
  if (got < 0) SetError(ErrorNumber(errno));
  return got;
}

int FDNFile::ReadAt(std::uint64_t offset, void* buffer, std::uint16_t size) {
  const std::int64_t got = PositionedRead(offset, buffer, size);
  if (got < 0) return 0;
  if (got != size) {
    SetError(0);
    return 0;
  }
  return 1;
}

std::size_t FDNFile::ReadSomeAt(std::uint64_t offset, void* buffer, std::size_t size) {
  const std::int64_t got = PositionedRead(offset, buffer, size);
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

std::size_t FDNFile::ReadBufferedAt(std::uint64_t offset, void* buffer, std::size_t size) {
  const std::int64_t got = BufferedRead(offset, buffer, size);
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

int FDNFile::ReadRecordAt(std::uint64_t offset, void* buffer, std::uint16_t size) {
  const std::int64_t got = BufferedRead(offset, buffer, size);
  if (got < 0) return 0;
  if (got != size) {
    SetError(0);
    return 0;
  }
  return 1;
}

// Up to size bytes at offset from the block buffer, refilled from offset on when they do not lie
// within it: the number given, or -1 after recording the failure.
std::int64_t FDNFile::BufferedRead(std::uint64_t offset, void* buffer, std::size_t size) {
  const std::uint8_t* data = nullptr;
  std::size_t count = 0;
  const int viewed = ViewBufferedAt(offset, size, data, count);
  if (viewed < 0) return -1;
  if (viewed == 0) return PositionedRead(offset, buffer, size);
  std::memcpy(buffer, data, count);
  return static_cast<std::int64_t>(count);
}

int FDNFile::ViewBufferedAt(std::uint64_t offset, std::size_t size, const std::uint8_t*& data,
                            std::size_t& count) {
  data = nullptr;
  count = 0;
  if (stream == nullptr) {
    SetError(ErrorNumber(EBADF));
    return -1;
  }
  // Told apart without adding to offset, which may lie anywhere up to 2^64 - 1.
  const auto within = [&] {
    if (!blockValid || offset < blockOffset || offset - blockOffset > blockLength) return false;
    return size <= blockLength - (offset - blockOffset) || blockAtEnd;
  };
  if (!within()) {
    if (size >= kBlockSize) return 0;
    std::size_t length = NextBlockLength(offset, size);
    if (!BlockHolds(length)) return 0;
    // A refill that would reach past the end the open saw asks for the bytes up to it only, so
    // that the read is whole and no second read is needed to find the end.
    bool toEnd = false;
    if (sizeAtOpen >= 0 && offset < static_cast<std::uint64_t>(sizeAtOpen) &&
        static_cast<std::uint64_t>(sizeAtOpen) - offset <= length) {
      length = static_cast<std::size_t>(static_cast<std::uint64_t>(sizeAtOpen) - offset);
      toEnd = true;
    }
    DropBlock();
    const std::int64_t got = PositionedRead(offset, block, length);
    if (got < 0) return -1;
    blockOffset = offset;
    blockLength = static_cast<std::size_t>(got);
    blockAtEnd = blockLength < length || toEnd;
    blockValid = true;
  }
  const std::uint64_t start = offset - blockOffset;
  const std::size_t available = blockLength - static_cast<std::size_t>(start);
  data = block + start;
  count = std::min(size, available);
  return 1;
}

// The length of the next refill of the block for a read of size bytes at offset: kFirstBlock for a
// read far from the block read last, twice the last length (up to kBlockSize) for one that lies
// at or shortly after it, as the records of a walk in file order do; never below size.
std::size_t FDNFile::NextBlockLength(std::uint64_t offset, std::size_t size) {
  const bool near = blockValid && offset >= blockOffset &&
                    offset <= blockOffset + blockLength + blockRead;
  blockRead = near ? std::min(kBlockSize, std::max(kFirstBlock, blockRead * 2)) : kFirstBlock;
  return std::max(blockRead, size);
}

// Makes the block hold length bytes; false without the memory (the block is then dropped).
bool FDNFile::BlockHolds(std::size_t length) {
  if (block != nullptr && blockCapacity >= length) return true;
  DropBlock();
  fdn::FreeBuffer(block);
  blockCapacity = length > kFirstBlock ? kBlockSize : kFirstBlock;
  block = fdn::AllocateBuffer(blockCapacity);
  if (block == nullptr) blockCapacity = 0;
  return block != nullptr;
}

std::int32_t FDNFile::SizeAtOpen() {
  if (sizeAtOpen < 0) sizeAtOpen = Size();
  return sizeAtOpen;
}

std::int32_t FDNFile::Size() {
  if (stream == nullptr) {
    SetError(ErrorNumber(EBADF));
    return -1;
  }
  std::uint64_t size = 0;
  if (const int error = platform::StreamSize(stream, size); error != 0) {
    SetError(ErrorNumber(error));
    return -1;
  }
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    SetError(ErrorNumber(EOVERFLOW));
    return -1;
  }
  return static_cast<std::int32_t>(size);
}
