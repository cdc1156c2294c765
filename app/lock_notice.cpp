/*
 * The lock file's name is copied out before the close, so a failed deletion can still be told by
 * name.
 */
#include "app/lock_notice.h"

#include "platform/platform.h"

std::string HeldLockFile(const FrontDoorNode& nodelist) {
  char name[kFDNPathSize + 32];
  if (!nodelist.HoldsLockFile()) return std::string();
  if (nodelist.LockFilePath(name, sizeof name) == 0) return std::string();
  return name;
}

void ShowLockDeleteNotice(std::FILE* out, const FrontDoorNode& nodelist,
                          const std::string& lockFile, const char* prefix, const char* suffix) {
  const int error = nodelist.LockDeleteError();
  // An empty name, from no lock held or no path given, silences even a nonzero error.
  if (lockFile.empty() || error == 0) return;
  std::fprintf(out, "%sTask lock file %s cannot be deleted: %s%s", prefix, lockFile.c_str(),
               platform::ErrorText(error), suffix);
}
