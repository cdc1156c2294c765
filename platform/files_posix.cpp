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

}  // namespace

int CreateExclusive(const char* dosPath) {
  std::string dir;
  std::string name;
  if (int error = detail::ResolveParent(dosPath, dir, name)) return error;
  if (name.empty() || name == "." || name == "..") return Fail(EINVAL);
  std::string variant;
  if (detail::FindCaseVariant(dir, name, variant)) return Fail(EEXIST);
  const std::string host = dir + AsciiUpper(name);
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(errno);
  close(fd);
  return 0;
}

int DeleteFile(const char* dosPath) {
  std::string host;
  if (int error = ResolvePath(dosPath, host)) return error;
  return unlink(host.c_str()) == 0 ? 0 : Fail(errno);
}

bool IsPlainFile(const char* dosPath) {
  std::string host;
  if (ResolvePath(dosPath, host) != 0) return false;
  struct stat info {};
  return stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace platform
