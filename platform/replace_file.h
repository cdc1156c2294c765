// Replacing a file in one step. The new contents are written under a temporary name beside the
// file and put in its place only when they are complete, so a reader of the path sees the old
// contents or the new ones, never a part, and a run that fails leaves the file as it was.
//
// The temporary file is "." + name + ".kestrel-new" in the directory of the file it replaces
// (USERS.TXT gets .USERS.TXT.kestrel-new): hidden, and no DOS program's 8.3 name. While one
// process writes it, it holds a write lock on it, so a second process that wants to replace the
// same file is refused with EBUSY and the first one's contents come out whole. A temporary file
// that a killed process left behind holds no lock any more; the next replacement takes it over
// and empties it.
//
// Paths are DOS texts as everywhere in this layer (see ResolvePath).
#pragma once

#include <cstdio>
#include <memory>

namespace platform {

class FileReplacement {
 public:
  FileReplacement();
  ~FileReplacement();  // abandons a replacement that was begun and not committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts writing the file that is to replace dosPath. Returns 0 or an error number (errno is
  // set to it as well):
  //  - A regular file, or no file yet: the contents go to the temporary file beside it. A
  //    symbolic link is followed, so the file it names is replaced and the link stays.
  //  - Anything else (a device such as /dev/full, a pipe, a terminal), and a file that is the
  //    process's own standard output or error: that path is opened for writing directly, deny
  //    write and emptied, as OpenShared(dosPath, "wb", Share::DenyWrite) does; direct() is true.
  //  - EBUSY: another process is writing a replacement of the same file.
  //  - ENAMETOOLONG: the temporary name would not fit the directory's names.
  // A replacement already begun is abandoned first.
  int Begin(const char* dosPath);

  // The stream to write to (binary), or null when nothing is begun.
  std::FILE* stream() const;

  // True when the path itself is being written (no temporary file).
  bool direct() const;

  // The host path of the temporary file, for a signal handler that must delete it; empty when
  // direct or nothing is begun. Stays valid until the next Begin, Commit or Abandon.
  const char* temporaryPath() const;

  // Flushes the stream, writes it to the disk and puts the temporary file in place of the path,
  // with the permission bits of the file it replaces (of a new file: as the process creates
  // files). Direct: flushes and closes. Returns 0 or an error number (errno set); after a
  // failure the replacement is abandoned and the path keeps what it held. Committing when
  // nothing is begun returns 0.
  int Commit();

  // True when the contents written so far (the stream flushed) are byte for byte those of the
  // file in place, so that putting them in its place would change nothing: the caller may then
  // Abandon instead of Commit, and the file keeps its inode, times and links. False when direct,
  // when nothing is begun, when there is no file in place, and when either cannot be read (the
  // replacement goes on as usual).
  bool SameAsTarget();

  // Closes the stream and deletes the temporary file; the path keeps what it held (direct: what
  // was written stays written). Nothing happens when nothing is begun.
  void Abandon();

 private:
  struct State;  // one per system: the open file, the paths, the mode to keep
  std::unique_ptr<State> state_;
};

}  // namespace platform
