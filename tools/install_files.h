// Putting a compiled nodelist in place beside running readers, as a nodelist compiler must:
// the new files are written into a staging directory inside the target directory (the same file
// system), and only when all are written are they put in place, each in one step (a rename over
// its old file), while FrontDoor's compiler-busy file FDNC.NOW stands in the target directory,
// which is the system directory that the written SETUP.FD names. FDNC.NOW is made before the
// first file is put in place and deleted last, so that kestrel and kestrel-query, which open no
// nodelist while it stands, never open a directory that holds parts of two nodelists. A reader
// that opened the nodelist before keeps reading its old files, and kestrel notices the change
// before it commits.
#pragma once

#include <string>

#include "tools/background_sync.h"

namespace fdc {

class Installation {
 public:
  // Makes the staging directory in directory (made too when missing). Throws CompileError.
  explicit Installation(std::string directory);
  // Removes the staging directory with whatever is left in it, and the directory when it made it
  // and nothing was put in place.
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // Where the compile writes its files.
  const std::string& staging() const { return staging_; }

  // The file at path in the staging directory is finished: it is written to the disk while the
  // compile goes on. (A file that came out byte for byte the file of its name in the directory is
  // left out of the staging directory by its writer, and that file stays as it is.)
  void Finished(const std::string& path);

  // Puts every file of the staging directory in place, SETUP.FD last (none when every file is the
  // one in place: nothing then changes, and FDNC.NOW is not made): every file is written to
  // the disk (those not written already by Finished), FDNC.NOW is made (a compile putting its own
  // files in place is waited for, a few seconds at most), each file is renamed over its old one,
  // the directory is written to the disk (a notice on stderr when that fails: the files are in
  // place), and FDNC.NOW is deleted. Nothing is touched when a name is held by something other
  // than a file or a file cannot be written to the disk. Throws CompileError; when a rename fails
  // after others were done, FDNC.NOW is left standing so that no reader opens the mixed
  // directory, and the error says so.
  void PutInPlace();

 private:
  std::string directory_;
  std::string staging_;
  bool made_ = false;
  BackgroundSync sync_;
};

}  // namespace fdc
