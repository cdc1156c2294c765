// File services beside opening: the exclusive create of lock files, deletion and the
// plain-file test, all on DOS paths.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool SameIgnoringAsciiCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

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

int FirstPlainFile(const std::vector<std::string>& dosPaths) {
  // Each path as written first; the ones missing so are looked for by their letter case, one
  // search of each directory for all the names it should hold.
  struct Missing {
    std::size_t index;
    std::string literal;  // the host path as written
    std::string hostDir;  // its directory, as it exists
    std::string name;     // its last component as written
    std::string found;    // its letter-case variant in the directory, if any
  };
  std::vector<Missing> missing;
  for (std::size_t i = 0; i < dosPaths.size(); ++i) {
    std::string host;
    if (detail::LiteralPath(dosPaths[i].c_str(), host) != 0) continue;
    struct stat info {};
    if (stat(host.c_str(), &info) == 0) {
      if (S_ISREG(info.st_mode)) return static_cast<int>(i);
      continue;
    }
    if (!detail::MissingAsWritten(errno)) continue;
    Missing m{i, host, "", "", ""};
    if (detail::ResolveParent(dosPaths[i].c_str(), m.hostDir, m.name) != 0 || m.name.empty()) {
      continue;
    }
    missing.push_back(std::move(m));
  }
  std::vector<std::string> searched;
  for (const Missing& first : missing) {
    if (std::find(searched.begin(), searched.end(), first.hostDir) != searched.end()) continue;
    searched.push_back(first.hostDir);
    DIR* dir = opendir(first.hostDir.empty() ? "." : first.hostDir.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = readdir(dir)) {
      for (Missing& m : missing) {
        if (m.hostDir != first.hostDir || !SameIgnoringAsciiCase(entry->d_name, m.name)) continue;
        // The first match in sorted order, as the search for a single name takes it.
        if (m.found.empty() || std::strcmp(entry->d_name, m.found.c_str()) < 0) {
          m.found = entry->d_name;
        }
      }
    }
    closedir(dir);
  }
  for (const Missing& m : missing) {
    if (m.found.empty()) continue;
    const std::string resolved = m.hostDir + m.found;
    struct stat info {};
    if (resolved != m.literal && stat(resolved.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      return static_cast<int>(m.index);
    }
  }
  return -1;
}

}  // namespace platform
