#include "app/stop_cleanup.h"

#include <string>

#include "platform/platform.h"
#include "platform/stop_signals.h"

namespace app {

void DeleteLockFileWhenStopped(const FrontDoorNode& nodelist) {
  // A lock file name: the semaphore directory, an 8.3 name and a task number of up to six digits.
  char lockName[kFDNPathSize + 32];
  std::string host;
  if (!nodelist.HoldsLockFile()) return;
  if (nodelist.LockFilePath(lockName, sizeof lockName) == 0) return;
  if (platform::ResolvePath(lockName, host) != 0) return;
  platform::DeleteWhenStopped(platform::StopFile::LockFile, host.c_str());
}

void ForgetLockFileWhenStopped() {
  platform::DeleteWhenStopped(platform::StopFile::LockFile, nullptr);
}

}  // namespace app
