// Whether a path names the file a stream is open on: the same device and inode.
#include <sys/stat.h>

#include <string>

#include "platform/platform.h"

namespace platform {

bool IsSameFile(std::FILE* stream, const char* dosPath) {
  if (stream == nullptr) return false;
  std::string host;
  if (ResolvePath(dosPath, host) != 0) return false;
  struct stat open {};
  struct stat named {};
  if (fstat(fileno(stream), &open) != 0 || stat(host.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace platform
