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
#include <utility>
#include <vector>

#include "platform/directory_search.h"
#include "platform/dos_path_text.h"
#include "platform/host_path.h"
#include "platform/platform.h"

namespace platform {
namespace {

std::string AsciiUpper(std::string text) {
  for (char& c : text) c = detail::AsciiUpper(c);
  return text;
}

int Fail(int error) {
  errno = error;
  return error;
}

// True when an entry of dir is a letter-case variant of name: from the names a shared search
// kept (directory_search.h), else from a search of its own.
bool HoldsCaseVariant(const std::string& dir, const std::string& name) {
  const SharedDirectorySearch* shared = SharedDirectorySearch::Current();
  const std::vector<std::string>* kept = shared != nullptr ? shared->Names(dir) : nullptr;
  if (kept == nullptr) {
    std::string variant;
    return detail::FindCaseVariant(dir, name, variant);
  }
  return std::any_of(kept->begin(), kept->end(), [&](const std::string& entry) {
    return detail::EqualIgnoringAsciiCase(entry.c_str(), name);
  });
}

// The exclusive create of name in the host directory dir: EEXIST when any case variant of the
// name is there. A directory that cannot be read shows no variant; the create then says why.
int CreateIn(const std::string& dir, const std::string& name, std::string* created) {
  if (HoldsCaseVariant(dir, name)) return Fail(EEXIST);
  const std::string host = dir + AsciiUpper(name);
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(errno);
  close(fd);
  if (created != nullptr) *created = host;
  return 0;
}

}  // namespace

// The directory is tried as written first, then resolved when it is not there as written.
int CreateExclusive(const char* dosPath, std::string* created) {
  std::string dir;
  std::string name;
  if (int error = detail::LiteralParent(dosPath, dir, name)) return error;
  if (name.empty() || name == "." || name == "..") return Fail(EINVAL);
  const int error = CreateIn(dir, name, created);
  if (!detail::MissingAsWritten(error)) return error;
  std::string resolved;
  if (int failed = detail::ResolveParent(dosPath, resolved, name)) return failed;
  if (resolved == dir) return Fail(error);
  return CreateIn(resolved, name, created);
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
  // One search of each directory for all the names it should hold, exact spellings and letter-
  // case variants alike, with the entry types the search gives; a file is looked at on its own
  // only when its type is not told (or it is a link). A directory that cannot be searched falls
  // back to asking of each of its names in turn.
  struct Name {
    std::string dir;    // the host directory, as written
    std::string name;   // the last component as written
    std::string found;  // the entry chosen: the exact spelling, else the first case variant
    unsigned char type = DT_UNKNOWN;
    bool exact = false;
    bool usable = false;  // the path could be split
  };
  std::vector<Name> names(dosPaths.size());
  for (std::size_t i = 0; i < dosPaths.size(); ++i) {
    Name& n = names[i];
    n.usable = detail::LiteralParent(dosPaths[i].c_str(), n.dir, n.name) == 0 && !n.name.empty() &&
               n.name != "." && n.name != "..";
  }
  std::vector<std::string> searched;
  std::vector<std::size_t> unsearched;  // the names whose directory could not be searched
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string dir = names[i].dir;
    if (!names[i].usable || std::find(searched.begin(), searched.end(), dir) != searched.end()) {
      continue;
    }
    searched.push_back(dir);
    auto note = [&](const std::string& hostDir, const char* entry, unsigned char type) {
      for (Name& n : names) {
        if (!n.usable || n.dir != dir || n.exact) continue;
        if (n.name == entry) {
          n.found = hostDir + entry;
          n.type = type;
          n.exact = true;
        } else if (detail::EqualIgnoringAsciiCase(entry, n.name) &&
                   (n.found.empty() || std::strcmp(entry, n.found.c_str() + hostDir.size()) < 0)) {
          n.found = hostDir + entry;
          n.type = type;
        }
      }
      return true;
    };
    // Within a shared search the names are kept for a create in the directory that follows.
    SharedDirectorySearch* shared = SharedDirectorySearch::Current();
    SharedDirectorySearch::Listing listing;
    auto noteAndKeep = [&](const std::string& hostDir, const char* e, unsigned char t) {
      if (shared != nullptr) listing.names.emplace_back(e);
      return note(hostDir, e, t);
    };
    auto keep = [&](const std::string& hostDir) {
      if (shared == nullptr) return;
      listing.dir = hostDir;
      shared->Keep(std::move(listing));
    };
    bool scanned = detail::ForEachEntry(dir, [&](const char* e, unsigned char t) {
      return noteAndKeep(dir, e, t);
    });
    if (scanned) keep(dir);
    listing.names.clear();
    if (!scanned && detail::MissingAsWritten(errno)) {
      // The directory spelled otherwise than it exists: resolved, then searched.
      std::string resolved;
      std::string ignored;
      if (detail::ResolveParent(dosPaths[i].c_str(), resolved, ignored) == 0 && resolved != dir) {
        scanned = detail::ForEachEntry(resolved, [&](const char* e, unsigned char t) {
          return noteAndKeep(resolved, e, t);
        });
        if (scanned) keep(resolved);
      }
      if (!scanned) continue;  // no such directory: none of its names is there
    }
    if (!scanned) {
      for (std::size_t j = 0; j < names.size(); ++j) {
        if (names[j].usable && names[j].dir == dir) unsearched.push_back(j);
      }
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Name& n = names[i];
    if (!n.usable) continue;
    if (std::find(unsearched.begin(), unsearched.end(), i) != unsearched.end()) {
      if (IsPlainFile(dosPaths[i].c_str())) return static_cast<int>(i);
      continue;
    }
    if (n.found.empty()) continue;
    if (n.type == DT_REG) return static_cast<int>(i);
    if (n.type != DT_UNKNOWN && n.type != DT_LNK) continue;
    struct stat info {};
    if (stat(n.found.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace platform
