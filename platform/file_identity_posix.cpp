// File identities on POSIX systems: fstat and stat, device and inode, size, st_mtim.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file_identity.h"
#include "platform/host_path.h"
#include "platform/platform.h"

namespace platform {
namespace {

FileIdentity FromStat(int result, const struct stat& info) {
  if (result != 0) {
    FileIdentity identity;
    identity.error = errno != 0 ? errno : EIO;
    return identity;
  }
  return IdentityFromStat(info);
}

}  // namespace

FileIdentity IdentityFromStat(const struct stat& info) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.file = static_cast<std::uint64_t>(info.st_ino);
  identity.size = static_cast<std::int64_t>(info.st_size);
  identity.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                      static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return identity;
}

FileIdentity IdentityOf(std::FILE* stream) {
  struct stat info {};
  if (stream == nullptr) {
    errno = EBADF;
    return FromStat(-1, info);
  }
  const int result = fstat(fileno(stream), &info);
  return FromStat(result, info);
}

FileIdentity IdentityOf(const char* dosPath) {
  // The path as written first (one look at the disk); its letter-case variant only when it is
  // missing so, as ResolvePath finds it.
  std::string host;
  struct stat info {};
  if (detail::LiteralPath(dosPath, host) == 0) {
    errno = 0;
    if (stat(host.c_str(), &info) == 0) return FromStat(0, info);
    if (!detail::MissingAsWritten(errno)) return FromStat(-1, info);
  }
  if (const int error = ResolvePath(dosPath, host); error != 0) {
    errno = error;
    return FromStat(-1, info);
  }
  const int result = stat(host.c_str(), &info);
  return FromStat(result, info);
}

}  // namespace platform
