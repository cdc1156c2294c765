// The size of the file under an open stream, Windows form: the C run time's 64-bit fstat of its
// descriptor.
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/stream_size.h"

namespace platform {

int StreamSize(std::FILE* stream, std::uint64_t& size) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) return EBADF;
  struct _stat64 status {};
  if (_fstat64(descriptor, &status) != 0) return errno;
  if (status.st_size < 0) return EOVERFLOW;
  size = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

}  // namespace platform
