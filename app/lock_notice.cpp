#include "app/lock_notice.h"

#include "platform/platform.h"

namespace {

// A lock file name: the semaphore directory, an 8.3 name and a task number of up to six digits.
constexpr std::size_t kLockNameSize = kFDNPathSize + 32;

}  // namespace

namespace app {

std::string LockNoticeText(const FrontDoorNode& nodelist) {
  if (nodelist.HoldsLockFile()) return "";
  std::string text = "No task lock file is held: ";
  if (nodelist.lockSlot < 0) {
    const bool noDirectory = nodelist.systemDir[0] == '\0';
    return text + FrontDoorNode::ErrorMeaning(noDirectory ? FrontDoorNode::NoSystemDir
                                                          : FrontDoorNode::NoLockSlot);
  }
  char lockName[kLockNameSize] = "";
  nodelist.LockFilePath(lockName, sizeof lockName);
  return text + lockName + " cannot be created: " +
         platform::ErrorText(nodelist.LockCreateError());
}

}  // namespace app

std::string HeldLockFile(const FrontDoorNode& nodelist) {
  char name[kLockNameSize];
  if (!nodelist.HoldsLockFile()) return std::string();
  if (nodelist.LockFilePath(name, sizeof name) == 0) return std::string();
  return name;
}

void ShowLockDeleteNotice(std::FILE* out, const FrontDoorNode& nodelist,
                          const std::string& lockFile, const char* prefix, const char* suffix) {
  const int error = nodelist.LockDeleteError();
  if (lockFile.empty() || error == 0) return;
  std::fprintf(out, "%sTask lock file %s cannot be deleted: %s%s", prefix, lockFile.c_str(),
               platform::ErrorText(error), suffix);
}
