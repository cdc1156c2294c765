// One nodelist for the whole run: the identity of every file of the opened nodelist that the run
// reads (the three indices, the raw nodelist, FDNODE.FDA, the private lists, PHONE.FDA) is the
// one its open found, and it is compared with what the file's path names before the run trusts
// what it read (kestrel: before the outbound file is put in place). A file renamed over,
// rewritten in place or deleted since it was opened is a change: the run has read, or may read,
// parts of two nodelists, and so is a file missing at the open that stands now. A file that the run
// left to be opened on demand and never opened is not looked at.
#pragma once

#include <string>
#include <vector>

#include <kestrel/nodelist/nodelist.h>
#include "platform/file_identity.h"

namespace app {

class NodelistSnapshot {
 public:
  // Notes the files of the open nodelist and the identity of each one opened so far (held open,
  // or opened for its header only); the nodelist must outlive the snapshot's checks.
  void Take(const FrontDoorNode& nodelist);

  // The path (as the nodelist names it) of the first file read since the open whose path names
  // another file now, or one of another size or modification time; empty when every such file is
  // as it was, or nothing was taken. A file opened again since Take (a file opened per access) is
  // compared with its latest open.
  std::string Changed() const;

 private:
  struct File {
    const FDNFile* file;
    unsigned opens;                // its opens when taken
    bool read;                     // opened by the nodelist's open
    platform::FileIdentity identity;
  };
  std::vector<File> files_;
};

}  // namespace app
