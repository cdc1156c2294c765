#include "app/lock_notice.h"

#include "platform/platform.h"

namespace app {

std::string LockNoticeText(const FrontDoorNode& nodelist) {
  if (nodelist.HoldsLockFile()) return "";
  std::string text = "No task lock file is held: ";
  if (nodelist.lockSlot < 0) {
    const bool noDirectory = nodelist.systemDir[0] == '\0';
    return text + FrontDoorNode::ErrorMeaning(noDirectory ? FrontDoorNode::NoSystemDir
                                                          : FrontDoorNode::NoLockSlot);
  }
  // A lock file name: the semaphore directory, an 8.3 name and a task number of up to six digits.
  char lockName[kFDNPathSize + 32] = "";
  nodelist.LockFilePath(lockName, sizeof lockName);
  return text + lockName + " cannot be created: " +
         platform::ErrorText(nodelist.LockCreateError());
}

}  // namespace app
