/*
 * Keeps one identity (device, file, size, modification time) for each named file of a nodelist and
 * later compares it with what the file's path gives. Take fills files_ and Changed walks it in the
 * same order, so a changed index is reported before a changed data file. The entries point into
 * the nodelist itself, so Changed sees opens made after Take.
 */
#include "app/nodelist_snapshot.h"

namespace app {
namespace {

platform::FileIdentity FromOpen(const FDNFile::Opened& opened) {
  platform::FileIdentity identity;
  identity.device = opened.device;
  identity.file = opened.file;
  identity.size = opened.size;
  identity.modified = opened.modified;
  return identity;
}

}  // namespace

void NodelistSnapshot::Take(const FrontDoorNode& nodelist) {
  files_.clear();
  const FDNFile* files[] = {&nodelist.nodelistIdx, &nodelist.userlistIdx, &nodelist.phoneIdx,
                            &nodelist.phoneData,   &nodelist.dataFiles[0], &nodelist.dataFiles[1],
                            &nodelist.dataFiles[2], &nodelist.dataFiles[3]};
  for (const FDNFile* file : files) {
    if (file->path[0] == '\0') continue;
    File taken{file, file->Opens(), false, {}};
    if (file->LastOpened().known) {
      taken.read = true;
      taken.identity = FromOpen(file->LastOpened());
    } else if (file->stream != nullptr) {
      taken.read = true;
      taken.identity = platform::IdentityOf(file->stream);
    } else if (file->lastError != 0) {
      // Missing at the open (or unreadable): one made or replaced since belongs to another
      // nodelist, so it is looked at too.
      taken.read = true;
      taken.identity = platform::IdentityOf(file->path);
    }
    // A file with no open, stream or error is kept too, with read false: an open after Take then
    // brings it into the check.
    files_.push_back(taken);
  }
}

std::string NodelistSnapshot::Changed() const {
  for (const File& taken : files_) {
    const FDNFile& file = *taken.file;
    platform::FileIdentity expected = taken.identity;
    if (file.Opens() != taken.opens && file.LastOpened().known) {
      expected = FromOpen(file.LastOpened());
    } else if (!taken.read) {
      continue;
    }
    if (platform::IdentityOf(file.path) != expected) return file.path;
  }
  return "";
}

}  // namespace app
