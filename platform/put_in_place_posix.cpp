// Putting files in place on POSIX systems: fsync, then rename(2), which replaces the name in one
// step; the directory is synced with fsync on a descriptor of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/put_in_place.h"

namespace platform {
namespace {

int Fail(int error) {
  errno = error;
  return error;
}

// Opens path and fsyncs it; 0 or the error number.
int Sync(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) != 0 ? errno : 0;
  close(fd);
  return error;
}

}  // namespace

int SyncFile(const char* path) {
  std::string host;
  if (int error = ResolvePath(path, host)) return Fail(error);
  if (int error = Sync(host, O_RDONLY)) return Fail(error);
  return 0;
}

int RenameInPlace(const char* from, const char* to) {
  std::string source;
  std::string target;
  if (int error = ResolvePath(from, source)) return Fail(error);
  if (int error = ResolvePath(to, target)) return Fail(error);
  if (std::rename(source.c_str(), target.c_str()) != 0) return Fail(errno);
  return 0;
}

void StartWriteBack(std::FILE* file) {
#if defined(__linux__)
  sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
#endif
}

int SyncDirectory(const char* directory) {
  std::string host;
  if (int error = ResolvePath(directory, host)) return Fail(error);
  if (int error = Sync(host.empty() ? "." : host, O_RDONLY | O_DIRECTORY)) return Fail(error);
  return 0;
}

}  // namespace platform
