// Making a written file durable on Windows: fflush, then FlushFileBuffers on the stream's file
// handle. Only a disk file has a device copy to wait for; a pipe or the console counts as
// synced once flushed.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_sync.h"

namespace platform {

int FlushAndSync(std::FILE* stream) {
  if (stream == nullptr) return errno = EBADF;
  if (std::fflush(stream) != 0) return errno != 0 ? errno : (errno = EIO);
  const intptr_t osHandle = _get_osfhandle(_fileno(stream));
  if (osHandle == -1) return errno = EBADF;
  const HANDLE file = reinterpret_cast<HANDLE>(osHandle);
  if (GetFileType(file) != FILE_TYPE_DISK) return 0;
  return FlushFileBuffers(file) ? 0 : (errno = EIO);
}

}  // namespace platform
