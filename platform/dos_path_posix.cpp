// DOS paths to host paths: drive variables, both separators, and letter-case matching of each
// existing component against the directory that holds it.
//
// Most paths are spelled as they exist. A path whose every component exists as written resolves
// to itself (each component matches exactly first), so it is tried whole first: one lookup, or
// none for a service that simply uses the spelling as written and resolves only when the host
// says there is no such file (LiteralPath). A directory spelled otherwise than it exists is
// matched component by component once and then kept, so that the files opened in it do not
// match it again; a kept directory that is no longer there is matched afresh. (So a directory
// made later under a spelling nearer the written one is not seen while the kept one stays.)
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/dos_path_text.h"
#include "platform/host_path.h"
#include "platform/platform.h"

namespace platform {
namespace {

using detail::AsciiUpper;
using detail::DriveRoot;
using detail::HasDrive;
using detail::IsAsciiLetter;
using detail::IsSeparator;

std::vector<std::string> SplitComponents(const char* text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!IsSeparator(*p)) {
      part += *p;
      continue;
    }
    if (!part.empty()) parts.push_back(part);
    part.clear();
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The spelling under which a component exists in hostDir, or the spelling as written.
std::string MatchComponent(const std::string& hostDir, const std::string& name) {
  if (name == "." || name == "..") return name;
  if (detail::EntryExists(hostDir + name)) return name;
  std::string found;
  return detail::FindCaseVariant(hostDir, name, found) ? found : name;
}

// Refuses what the host could not name; a resolved path has the length of the written one.
int CheckLengths(const std::string& root, const std::vector<std::string>& parts) {
  std::size_t total = root.size();
  for (const std::string& part : parts) {
    if (part.size() > NAME_MAX) return ENAMETOOLONG;
    total += part.size() + 1;
  }
  return total < PATH_MAX ? 0 : ENAMETOOLONG;
}

// The host directory a DOS path starts from, ending with '/' unless it is the current one.
int StartDirectory(const char* dosPath, std::string& start, const char*& rest) {
  rest = dosPath;
  start.clear();
  if (HasDrive(dosPath)) {
    const char* root = DriveRoot(dosPath[0]);
    if (root == nullptr) return ENOENT;
    start = root;
    if (start.back() != '/') start += '/';
    rest = dosPath + 2;
    return 0;
  }
  if (IsSeparator(dosPath[0])) start = "/";
  return 0;
}

int Fail(int error) {
  errno = error;
  return error;
}

// The directories resolved to another spelling: the host path as written, and as it exists.
class ResolvedDirectories {
 public:
  bool Find(const std::string& written, std::string& resolved) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = dirs_.find(written);
    if (found == dirs_.end()) return false;
    resolved = found->second;
    return true;
  }
  void Keep(const std::string& written, const std::string& resolved) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (dirs_.size() >= kMost) dirs_.clear();
    dirs_[written] = resolved;
  }

 private:
  static constexpr std::size_t kMost = 64;  // a program uses a few directories
  std::mutex mutex_;
  std::map<std::string, std::string> dirs_;
};

// Never destroyed, so that a path resolved by a destructor at the program's end still finds it.
ResolvedDirectories& Resolved() {
  static ResolvedDirectories* const resolved = new ResolvedDirectories;
  return *resolved;
}

// The components of a DOS path as written, in hostDir from the start directory and lastName
// as ResolveParent gives them.
int SplitAsWritten(const char* dosPath, std::string& hostDir, std::vector<std::string>& parts,
                   std::string& lastName) {
  if (dosPath == nullptr || *dosPath == '\0') return Fail(ENOENT);
  const char* rest = nullptr;
  if (int error = StartDirectory(dosPath, hostDir, rest)) return Fail(error);
  parts = SplitComponents(rest);
  if (int error = CheckLengths(hostDir, parts)) return Fail(error);
  const bool endsWithSeparator = *rest != '\0' && IsSeparator(rest[std::strlen(rest) - 1]);
  lastName.clear();
  if (!endsWithSeparator && !parts.empty()) {
    lastName = parts.back();
    parts.pop_back();
  }
  return 0;
}

}  // namespace

namespace detail {

int LiteralParent(const char* dosPath, std::string& hostDir, std::string& lastName) {
  std::vector<std::string> parts;
  if (int error = SplitAsWritten(dosPath, hostDir, parts, lastName)) return error;
  for (const std::string& part : parts) hostDir += part + '/';
  return 0;
}

int LiteralPath(const char* dosPath, std::string& host) {
  std::string name;
  if (int error = LiteralParent(dosPath, host, name)) return error;
  host += name;
  if (host.empty()) host = ".";
  return 0;
}

bool MissingAsWritten(int error) { return error == ENOENT || error == ENOTDIR; }

bool EntryExists(const std::string& hostPath) {
  struct stat info {};
  return lstat(hostPath.c_str(), &info) == 0;
}

bool EqualIgnoringAsciiCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return a[i] == '\0' && i == b.size();
}

#if defined(__linux__)
namespace {

// The block a directory is read into. The process has one in its zero pages, of which only the
// pages the kernel fills are ever brought in; a block on the stack would bring in all eight (the
// stack's probes), and one on the heap grows the heap and shrinks it again. A read while that one
// is taken (by another thread, or a read within a read) makes one of its own.
class DirectoryBlock {
 public:
  static constexpr std::size_t kSize = 32768;
  DirectoryBlock() : shared_(!sharedTaken_.test_and_set(std::memory_order_acquire)) {
    if (!shared_) own_.reset(new (std::nothrow) char[kSize]);
  }
  ~DirectoryBlock() {
    if (shared_) sharedTaken_.clear(std::memory_order_release);
  }
  DirectoryBlock(const DirectoryBlock&) = delete;
  DirectoryBlock& operator=(const DirectoryBlock&) = delete;
  char* data() { return shared_ ? sharedBlock_ : own_.get(); }

 private:
  alignas(8) static inline char sharedBlock_[kSize];
  static inline std::atomic_flag sharedTaken_ = ATOMIC_FLAG_INIT;
  bool shared_;
  std::unique_ptr<char[]> own_;
};

}  // namespace
#endif

bool ForEachEntry(const std::string& hostDir,
                  const std::function<bool(const char* name, unsigned char type)>& each) {
  const char* path = hostDir.empty() ? "." : hostDir.c_str();
#if defined(__linux__)
  // The directory's entries in blocks straight from the kernel: opendir would look at the
  // directory once more (fstat) before reading it.
  DirectoryBlock block;
  if (block.data() == nullptr) {
    errno = ENOMEM;
    return false;
  }
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool going = true;
  while (going) {
    const ssize_t got = getdents64(fd, block.data(), DirectoryBlock::kSize);
    if (got < 0) {
      const int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    for (ssize_t at = 0; at < got && going;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(block.data() + at);
      going = each(entry->d_name, entry->d_type);
      at += entry->d_reclen;
    }
  }
  close(fd);
  return true;
#else
  DIR* dir = opendir(path);
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
#if defined(DT_UNKNOWN)
    const unsigned char type = entry->d_type;
#else
    const unsigned char type = 0;
#endif
    if (!each(entry->d_name, type)) break;
  }
  closedir(dir);
  return true;
#endif
}

bool FindCaseVariant(const std::string& hostDir, const std::string& name, std::string& found) {
  found.clear();
  ForEachEntry(hostDir, [&](const char* entry, unsigned char) {
    if (EqualIgnoringAsciiCase(entry, name) &&
        (found.empty() || std::strcmp(entry, found.c_str()) < 0)) {
      found = entry;
    }
    return true;
  });
  return !found.empty();
}

int ResolveParent(const char* dosPath, std::string& hostDir, std::string& lastName) {
  std::vector<std::string> parts;
  if (int error = SplitAsWritten(dosPath, hostDir, parts, lastName)) return error;
  if (parts.empty()) return 0;
  std::string literal = hostDir;
  for (const std::string& part : parts) literal += part + '/';
  std::string kept;
  if (EntryExists(literal)) {
    hostDir = literal;
    return 0;
  }
  if (Resolved().Find(literal, kept) && EntryExists(kept)) {
    hostDir = kept;
    return 0;
  }
  bool missing = false;  // below a missing directory nothing can match
  for (const std::string& part : parts) {
    const std::string spelled = missing ? part : MatchComponent(hostDir, part);
    missing = missing || !EntryExists(hostDir + spelled);
    hostDir += spelled + '/';
  }
  if (!missing) Resolved().Keep(literal, hostDir);
  return 0;
}

}  // namespace detail

int ResolvePath(const char* dosPath, std::string& host) {
  if (int error = detail::LiteralPath(dosPath, host)) return error;
  if (detail::EntryExists(host)) return 0;
  std::string name;
  if (int error = detail::ResolveParent(dosPath, host, name)) return error;
  if (!name.empty()) host += MatchComponent(host, name);
  if (host.empty()) host = ".";
  return 0;
}

char UnmappedDrive(const char* dosPath) {
  if (dosPath == nullptr || !HasDrive(dosPath)) return 0;
  return DriveRoot(dosPath[0]) == nullptr ? AsciiUpper(dosPath[0]) : 0;
}

}  // namespace platform
