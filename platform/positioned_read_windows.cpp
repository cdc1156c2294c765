// Positioned reads on Windows: ReadFile at an offset on the stream's file handle. A read at an
// offset moves the handle's file pointer there, so the pointer is put back afterwards and the
// stream, which reads through the same handle, goes on where it was.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/positioned_read.h"

namespace platform {

std::int64_t ReadAt(std::FILE* stream, std::uint64_t offset, void* buffer, std::size_t size) {
  const intptr_t osHandle = stream != nullptr ? _get_osfhandle(_fileno(stream)) : -1;
  if (osHandle == -1) {
    errno = EBADF;
    return -1;
  }
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
    errno = EINVAL;
    return -1;
  }
  const HANDLE file = reinterpret_cast<HANDLE>(osHandle);
  LARGE_INTEGER kept{};
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, &kept, FILE_CURRENT)) {
    errno = EBADF;
    return -1;
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  int error = 0;
  while (got < size) {
    const std::uint64_t at = offset + got;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const std::size_t left = size - got;
    const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!ReadFile(file, bytes + got, want, &n, &position)) {
      if (GetLastError() != ERROR_HANDLE_EOF) error = EIO;
      break;
    }
    if (n == 0) break;
    got += n;
  }
  SetFilePointerEx(file, kept, nullptr, FILE_BEGIN);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace platform
