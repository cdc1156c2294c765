// File services beside opening: the exclusive create of lock files, deletion and the
// plain-file test, all on DOS paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host_path.h"
#include "platform/platform.h"

namespace platform {
namespace {

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

int Fail(int error) {
  errno = error;
  return error;
}

// The exclusive create of name in the host directory dir: EEXIST when any case variant of the
// name is there. A directory that cannot be read shows no variant; the create then says why.
int CreateIn(const std::string& dir, const std::string& name) {
  std::string variant;
  if (detail::FindCaseVariant(dir, name, variant)) return Fail(EEXIST);
  const std::string host = dir + AsciiUpper(name);
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(errno);
  close(fd);
  return 0;
}

}  // namespace

// The directory is tried as written first, then resolved when it is not there as written.
int CreateExclusive(const char* dosPath) {
  std::string dir;
  std::string name;
  if (int error = detail::LiteralParent(dosPath, dir, name)) return error;
  if (name.empty() || name == "." || name == "..") return Fail(EINVAL);
  const int error = CreateIn(dir, name);
  if (!detail::MissingAsWritten(error)) return error;
  std::string resolved;
  if (int failed = detail::ResolveParent(dosPath, resolved, name)) return failed;
  if (resolved == dir) return Fail(error);
  return CreateIn(resolved, name);
}

// Both try the path as written first, and resolve it only when the host finds nothing there.
int DeleteFile(const char* dosPath) {
  std::string host;
  if (int error = detail::LiteralPath(dosPath, host)) return error;
  if (unlink(host.c_str()) == 0) return 0;
  const int error = errno;
  if (!detail::MissingAsWritten(error)) return Fail(error);
  std::string resolved;
  if (int failed = ResolvePath(dosPath, resolved)) return failed;
  if (resolved == host) return Fail(error);
  return unlink(resolved.c_str()) == 0 ? 0 : Fail(errno);
}

bool IsPlainFile(const char* dosPath) {
  std::string host;
  if (detail::LiteralPath(dosPath, host) != 0) return false;
  struct stat info {};
  if (stat(host.c_str(), &info) == 0) return S_ISREG(info.st_mode);
  if (!detail::MissingAsWritten(errno)) return false;
  std::string resolved;
  if (ResolvePath(dosPath, resolved) != 0 || resolved == host) return false;
  return stat(resolved.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace platform
