// Positioned reads on POSIX systems: pread on the stream's descriptor.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/positioned_read.h"

namespace platform {

std::int64_t ReadAt(std::FILE* stream, std::uint64_t offset, void* buffer, std::size_t size) {
  if (stream == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    errno = EINVAL;
    return -1;
  }
  const int descriptor = fileno(stream);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  // A regular file gives everything up to its end in one call; the loop only covers a read that
  // a signal cut short.
  while (got < size) {
    const ssize_t n = pread(descriptor, bytes + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace platform
