// Streams opened with a DOS sharing mode. Deny-write is an open-file-description lock on the
// whole file: shared for reading opens, exclusive for writing ones. Such locks are advisory, so
// they bind every program that takes them (all of ours) and no other.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host_path.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct OpenMode {
  int flags = 0;
  bool writes = false;
  bool truncates = false;
  const char* streamMode = nullptr;  // the mode for the stream over the descriptor
};

// Parses "r", "w" or "a", then any of "b", "t" and "+"; false for anything else.
bool ParseMode(const char* mode, OpenMode& parsed) {
  if (mode == nullptr || *mode == '\0') return false;
  bool update = false;
  for (const char* p = mode + 1; *p != '\0'; ++p) {
    if (*p == '+')
      update = true;
    else if (*p != 'b' && *p != 't')
      return false;
  }
  const int access = update ? O_RDWR : O_WRONLY;
  switch (*mode) {
    case 'r':
      parsed = {update ? O_RDWR : O_RDONLY, update, false, update ? "r+" : "r"};
      return true;
    case 'w':
      parsed = {access | O_CREAT, true, true, update ? "w+" : "w"};
      return true;
    case 'a':
      parsed = {access | O_CREAT | O_APPEND, true, false, update ? "a+" : "a"};
      return true;
    default:
      return false;
  }
}

// Locks the whole file for this open file description; EACCES when another holds a conflict.
int LockWholeFile(int fd, bool writes) {
  struct flock lock {};
  lock.l_type = static_cast<short>(writes ? F_WRLCK : F_RDLCK);
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  return (errno == EAGAIN || errno == EACCES) ? EACCES : errno;
}

// A directory is no file to open, as under DOS. The identity comes with the same look.
int CheckNotDirectory(int fd, FileIdentity* opened = nullptr) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if (opened != nullptr) *opened = IdentityFromStat(info);
  return S_ISDIR(info.st_mode) ? EISDIR : 0;
}

// Only a regular file has contents to empty; a device such as /dev/full or a pipe is opened as it is.
int EmptyRegularFile(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return 0;
  return ftruncate(fd, 0) == 0 ? 0 : errno;
}

std::FILE* Fail(int fd, int error) {
  if (fd >= 0) close(fd);
  errno = error;
  return nullptr;
}

// A stream for a mode that creates nothing, opened by the C library in one system call ("e":
// closed on exec); null with errno set.
std::FILE* OpenExisting(const std::string& host, const OpenMode& parsed) {
  const std::string mode = std::string(parsed.streamMode) + "e";
  return std::fopen(host.c_str(), mode.c_str());
}

// A mode that creates nothing tries the path as written first and resolves its spelling only
// when that names nothing.
std::FILE* OpenWithoutCreating(const char* dosPath, const OpenMode& parsed) {
  std::string host;
  if (int error = detail::LiteralPath(dosPath, host)) return Fail(-1, error);
  if (std::FILE* stream = OpenExisting(host, parsed)) return stream;
  const int error = errno;
  if (!detail::MissingAsWritten(error)) return Fail(-1, error);
  std::string resolved;
  if (int failed = ResolvePath(dosPath, resolved)) return Fail(-1, failed);
  if (resolved == host) return Fail(-1, error);
  return OpenExisting(resolved, parsed);
}

// A mode that may create resolves first, so that it writes the file whose name differs in case
// rather than making a second one; the file is emptied only once it is locked.
std::FILE* OpenCreating(const char* dosPath, const OpenMode& parsed, Share share) {
  std::string host;
  if (int error = ResolvePath(dosPath, host)) return Fail(-1, error);
  const int fd = open(host.c_str(), parsed.flags | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(-1, errno);
  if (int error = CheckNotDirectory(fd)) return Fail(fd, error);
  if (share == Share::DenyWrite) {
    if (int error = LockWholeFile(fd, parsed.writes)) return Fail(fd, error);
  }
  if (parsed.truncates) {
    if (int error = EmptyRegularFile(fd)) return Fail(fd, error);
  }
  std::FILE* stream = fdopen(fd, parsed.streamMode);
  if (stream == nullptr) return Fail(fd, errno);
  return stream;
}

}  // namespace

std::FILE* OpenShared(const char* dosPath, const char* mode, Share share) {
  FileIdentity ignored;
  return OpenShared(dosPath, mode, share, ignored);
}

std::FILE* OpenShared(const char* dosPath, const char* mode, Share share, FileIdentity& opened) {
  opened = FileIdentity{};
  opened.error = EBADF;
  OpenMode parsed;
  if (!ParseMode(mode, parsed)) return Fail(-1, EINVAL);
  if ((parsed.flags & O_CREAT) != 0) {
    std::FILE* stream = OpenCreating(dosPath, parsed, share);
    if (stream != nullptr) opened = IdentityOf(stream);
    return stream;
  }
  std::FILE* stream = OpenWithoutCreating(dosPath, parsed);
  if (stream == nullptr) return nullptr;
  const int fd = fileno(stream);
  int error = CheckNotDirectory(fd, &opened);
  if (error == 0 && share == Share::DenyWrite) error = LockWholeFile(fd, parsed.writes);
  if (error == 0) return stream;
  std::fclose(stream);
  opened = FileIdentity{};
  opened.error = error;
  errno = error;
  return nullptr;
}

}  // namespace platform
