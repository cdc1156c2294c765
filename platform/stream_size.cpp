// The size of the file under an open stream, from the file itself rather than by moving the
// stream, so that its read buffer stays valid.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace platform {

int StreamSize(std::FILE* stream, std::uint64_t& size) {
  const int descriptor = fileno(stream);
  if (descriptor < 0) return errno;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return errno;
  if (status.st_size < 0) return EOVERFLOW;
  size = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

}  // namespace platform
