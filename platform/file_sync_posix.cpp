// Making a written file durable on POSIX systems: fflush, then fsync on the stream's descriptor.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_sync.h"

namespace platform {

int FlushAndSync(std::FILE* stream) {
  if (stream == nullptr) return errno = EBADF;
  if (std::fflush(stream) != 0) return errno != 0 ? errno : (errno = EIO);
  if (fsync(fileno(stream)) == 0) return 0;
  const int error = errno;
  if (error == EINVAL || error == EROFS) return 0;  // nothing there to sync
  return errno = error;
}

}  // namespace platform
