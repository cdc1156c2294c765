#include "app/nodelist_snapshot.h"

namespace app {

void NodelistSnapshot::Take(const FrontDoorNode& nodelist) {
  files_.clear();
  const FDNFile* files[] = {&nodelist.nodelistIdx, &nodelist.userlistIdx, &nodelist.phoneIdx,
                            &nodelist.phoneData,   &nodelist.dataFiles[0], &nodelist.dataFiles[1],
                            &nodelist.dataFiles[2], &nodelist.dataFiles[3]};
  for (const FDNFile* file : files) {
    if (file->path[0] == '\0') continue;
    const platform::FileIdentity identity = file->stream != nullptr
                                                ? platform::IdentityOf(file->stream)
                                                : platform::IdentityOf(file->path);
    files_.push_back({file->path, identity});
  }
}

std::string NodelistSnapshot::Changed() const {
  for (const File& file : files_) {
    if (platform::IdentityOf(file.path.c_str()) != file.identity) return file.path;
  }
  return "";
}

}  // namespace app
