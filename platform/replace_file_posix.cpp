// Replacing a file in one step on POSIX systems: the temporary file beside the target is locked
// with an open-file-description write lock for as long as it is written, synced to the disk and
// renamed over the target, which rename(2) does atomically within one directory.
//
// The temporary file is created exclusively, so a failure right after its creation deletes a
// file that is this process's own. Taking over a temporary file that was there before: the
// lock is taken on whatever file holds the temporary name at the moment of the open. When the process that held it has just renamed it into place or
// deleted it, the lock is granted on a file that no longer has that name; the name is therefore
// checked again after the lock, and the open retried on a fresh file.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/replace_file.h"

namespace platform {

struct FileReplacement::State {
  std::FILE* stream = nullptr;
  bool direct = false;
  std::string target;     // the host path that is replaced
  std::string temporary;  // the host path of the temporary file
  std::string directory;  // the directory of both, "." for the current one
};

namespace {

constexpr char kTemporaryPrefix[] = ".";
constexpr char kTemporarySuffix[] = ".kestrel-new";
constexpr int kTakeOverTries = 8;

int Fail(int error) {
  errno = error;
  return error;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when info is the file that standard output or standard error writes to.
bool IsConsoleFile(const struct stat& info) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat console {};
    if (fstat(fd, &console) == 0 && SameFile(info, console)) return true;
  }
  return false;
}

enum class Kind { Absent, Replace, Direct };

// What the path names: no file yet, a regular file to replace (target then names it, through
// any symbolic link), or something to be written directly. existing is filled for Replace.
int Classify(const std::string& host, std::string& target, struct stat& existing, Kind& kind) {
  struct stat link {};
  if (lstat(host.c_str(), &link) != 0) {
    if (errno != ENOENT) return Fail(errno);
    target = host;
    kind = Kind::Absent;
    return 0;
  }
  target = host;
  if (S_ISLNK(link.st_mode)) {
    // A link to nothing is written through, as an open would create the file it names.
    if (stat(host.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) {
      kind = Kind::Direct;
      return 0;
    }
    char* resolved = realpath(host.c_str(), nullptr);
    if (resolved == nullptr) return Fail(errno);
    target = resolved;
    std::free(resolved);
  } else {
    existing = link;
  }
  kind = S_ISREG(existing.st_mode) && !IsConsoleFile(existing) ? Kind::Replace : Kind::Direct;
  return 0;
}

void SplitPath(const std::string& path, std::string& directory, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory = ".";
    name = path;
    return;
  }
  directory = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
}

int LockForWriting(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  return (errno == EAGAIN || errno == EACCES) ? EBUSY : errno;
}

// True when no process holds a lock on the file of fd.
bool NobodyHolds(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type == F_UNLCK;
}

// Locks the temporary file this process has just created (O_EXCL) at path. Only a process that
// holds a temporary file's lock renames or deletes it, so the name stays this file's once the
// lock is held. A failed lock deletes the file unless another process took it in the meantime
// (EBUSY, or a lock of its own seen): it is that process's now.
int LockCreated(const std::string& path, int fd) {
  const int error = LockForWriting(fd);
  if (error == 0) return 0;
  if (error != EBUSY && NobodyHolds(fd)) unlink(path.c_str());
  close(fd);
  return Fail(error);
}

// Takes over a temporary file that was there before (a killed run's, or one that another
// process is writing) through fd, opened at path. 0 when it is this process's, locked and
// empty; EAGAIN when the name went to another file meanwhile (try again); any other error when
// it cannot be taken. A file this process did not create is deleted only once it holds the lock
// and the name is checked to be that file.
int TakeOver(const std::string& path, int fd) {
  struct stat opened {};
  int error = fstat(fd, &opened) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(opened.st_mode)) error = EEXIST;
  if (error == 0) error = LockForWriting(fd);
  if (error != 0) {
    close(fd);
    return Fail(error);
  }
  struct stat named {};
  if (stat(path.c_str(), &named) != 0 || !SameFile(named, opened)) {
    close(fd);  // renamed or deleted by the process that held it
    return Fail(EAGAIN);
  }
  if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
    error = errno;
    unlink(path.c_str());
    close(fd);
    return Fail(error);
  }
  return 0;
}

// Opens the temporary file, locked and empty, into fd. EBUSY when another process holds it.
// No failure leaves a file behind that this process created.
int OpenTemporary(const std::string& path, int& fd) {
  for (int attempt = 0; attempt < kTakeOverTries; ++attempt) {
    // O_EXCL: a new file is this process's own from its creation, and no link is followed.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return LockCreated(path, fd);
    if (errno != EEXIST) return Fail(errno);
    // O_NONBLOCK: a FIFO of that name must not hold the open; O_NOFOLLOW: nor a link lead away.
    fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // deleted meanwhile: create it afresh
      return Fail(errno);
    }
    const int error = TakeOver(path, fd);
    if (error != EAGAIN) return error;
  }
  return Fail(EBUSY);
}

mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The new file takes the old one's permission bits and, where allowed, its owner. A file
// system without them (a DOS drive) refuses; the replacement goes on regardless.
void KeepAttributes(int fd, const struct stat* existing) {
  if (existing == nullptr) {
    (void)fchmod(fd, CreationMode());
    return;
  }
  if (existing->st_uid != geteuid() || existing->st_gid != getegid()) {
    if (fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      // Only a privileged process may give a file away; the list is written regardless.
    }
  }
  (void)fchmod(fd, existing->st_mode & 07777);
}

void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

}  // namespace

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() { Abandon(); }

int FileReplacement::Begin(const char* dosPath) {
  Abandon();
  std::string host;
  if (int error = ResolvePath(dosPath, host)) return Fail(error);
  auto state = std::make_unique<State>();
  struct stat existing {};
  Kind kind = Kind::Absent;
  if (int error = Classify(host, state->target, existing, kind)) return error;

  if (kind == Kind::Direct) {
    state->stream = OpenShared(dosPath, "wb", Share::DenyWrite);
    if (state->stream == nullptr) return errno;
    state->direct = true;
    state_ = std::move(state);
    return 0;
  }

  std::string name;
  SplitPath(state->target, state->directory, name);
  const std::string temporaryName = kTemporaryPrefix + name + kTemporarySuffix;
  if (name.empty() || temporaryName.size() > NAME_MAX) return Fail(ENAMETOOLONG);
  // Beside the target: its directory part as written (none for a name alone), then the name.
  state->temporary = state->target.substr(0, state->target.rfind('/') + 1) + temporaryName;

  int fd = -1;
  if (int error = OpenTemporary(state->temporary, fd)) return error;
  KeepAttributes(fd, kind == Kind::Replace ? &existing : nullptr);
  state->stream = fdopen(fd, "wb");
  if (state->stream == nullptr) {
    const int error = errno;
    unlink(state->temporary.c_str());
    close(fd);
    return Fail(error);
  }
  state_ = std::move(state);
  return 0;
}

std::FILE* FileReplacement::stream() const { return state_ ? state_->stream : nullptr; }

bool FileReplacement::direct() const { return state_ && state_->direct; }

const char* FileReplacement::temporaryPath() const {
  return state_ && !state_->direct ? state_->temporary.c_str() : "";
}

int FileReplacement::Commit() {
  if (!state_) return 0;
  State& state = *state_;
  int error = 0;
  if (std::fflush(state.stream) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && std::ferror(state.stream)) error = EIO;
  if (state.direct) {
    if (std::fclose(state.stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    state_.reset();
    return error != 0 ? Fail(error) : 0;
  }
  if (error == 0 && fsync(fileno(state.stream)) != 0) error = errno;
  if (error == 0 && rename(state.temporary.c_str(), state.target.c_str()) != 0) error = errno;
  if (error != 0) {
    Abandon();
    return Fail(error);
  }
  std::fclose(state.stream);  // written and synced already; the lock goes with the close
  SyncDirectory(state.directory);
  state_.reset();
  return 0;
}

namespace {

// The whole of count bytes at offset, or false.
bool ReadAt(int fd, char* data, std::size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t got = pread(fd, data, count, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    count -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

// Whether the two open files hold the same bytes.
bool SameContents(int a, int b) {
  struct stat infoA {}, infoB {};
  if (fstat(a, &infoA) != 0 || fstat(b, &infoB) != 0) return false;
  if (!S_ISREG(infoA.st_mode) || !S_ISREG(infoB.st_mode) || infoA.st_size != infoB.st_size) {
    return false;
  }
  constexpr std::size_t kPiece = 64 * 1024;
  std::vector<char> pieceA(kPiece), pieceB(kPiece);
  for (off_t at = 0; at < infoA.st_size;) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(kPiece), infoA.st_size - at));
    if (!ReadAt(a, pieceA.data(), count, at) || !ReadAt(b, pieceB.data(), count, at)) return false;
    if (std::memcmp(pieceA.data(), pieceB.data(), count) != 0) return false;
    at += static_cast<off_t>(count);
  }
  return true;
}

}  // namespace

bool FileReplacement::SameAsTarget() {
  if (!state_ || state_->direct) return false;
  if (std::fflush(state_->stream) != 0 || std::ferror(state_->stream)) return false;
  const int written = open(state_->temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (written < 0) return false;
  const int target = open(state_->target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  bool same = false;
  if (target >= 0) {
    struct stat ours {}, named {};
    // The temporary name must still be this replacement's own file.
    same = fstat(written, &ours) == 0 && fstat(fileno(state_->stream), &named) == 0 &&
           SameFile(ours, named) && SameContents(written, target);
    close(target);
  }
  close(written);
  return same;
}

void FileReplacement::Abandon() {
  if (!state_) return;
  // Deleted while still locked, so the file deleted is this process's own.
  if (!state_->direct) unlink(state_->temporary.c_str());
  std::fclose(state_->stream);
  state_.reset();
}

}  // namespace platform
