// Which file a path or an open stream is, and whether it has changed: its identity on the file
// system (device and inode, or on Windows the volume serial number and file index), its size and
// its modification time. A run that reads several files which belong together takes each one's
// identity at the open and compares it again later: a file replaced (renamed over) has another
// identity, one rewritten in place another size or modification time.
//
// Paths are DOS texts as everywhere in this layer (see ResolvePath).
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {

struct FileIdentity {
  int error = 0;  // 0: the file was found; else why not (ENOENT: there is none)
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970 (Windows: in its own 100 ns steps)

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file stream is open on; error set when it cannot be told.
FileIdentity IdentityOf(std::FILE* stream);

// The identity of the file the path names now; error ENOENT when there is none.
FileIdentity IdentityOf(const char* dosPath);

}  // namespace platform
