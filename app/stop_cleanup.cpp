#include "app/stop_cleanup.h"

#include "platform/stop_signals.h"

namespace app {

void DeleteLockFileWhenStopped(const FrontDoorNode& nodelist) {
  // The host path the lock file was created under: the very file made, named without a further
  // look at the disk.
  if (!nodelist.HoldsLockFile() || nodelist.LockFileHostPath().empty()) return;
  platform::DeleteWhenStopped(platform::StopFile::LockFile, nodelist.LockFileHostPath().c_str());
}

void ForgetLockFileWhenStopped() {
  platform::DeleteWhenStopped(platform::StopFile::LockFile, nullptr);
}

}  // namespace app
