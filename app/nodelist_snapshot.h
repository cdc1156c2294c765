// One nodelist for the whole run: the identity of every file of the opened nodelist (the three
// indices, the raw nodelist, FDNODE.FDA, the private lists, PHONE.FDA) is taken right after the
// open, and compared again before the run trusts what it read (kestrel: before the outbound file
// is put in place). A file renamed over, rewritten in place, deleted or newly made since the open
// is a change: the run has read, or may read, parts of two nodelists.
#pragma once

#include <string>
#include <vector>

#include <kestrel/nodelist/nodelist.h>
#include "platform/file_identity.h"

namespace app {

class NodelistSnapshot {
 public:
  // Takes the identity of each file of the open nodelist: of its stream when the file is held
  // open (the file that is read, whatever its path names by now), of its path otherwise (a file
  // missing at the open counts too).
  void Take(const FrontDoorNode& nodelist);

  // The path (as the nodelist names it) of the first file whose path names another file now, or
  // one of another size or modification time; empty when every file is as it was, or nothing was
  // taken.
  std::string Changed() const;

 private:
  struct File {
    std::string path;
    platform::FileIdentity identity;
  };
  std::vector<File> files_;
};

}  // namespace app
