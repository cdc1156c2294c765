// The task lock file and a stop signal, for both programs: a stop deletes the lock file that
// the run holds, and never one that is no longer the run's.
//
// Both calls are made with the stop signals held (platform::StopSignalHold), in the same hold as
// the step they go with: the open that makes the lock file, the close that deletes it.
#pragma once

#include <kestrel/nodelist/nodelist.h>

namespace app {

// Names the task lock file that nodelist holds as the file a stop deletes; nothing when it holds
// none. The stop handler gets the host path the file was created under.
void DeleteLockFileWhenStopped(const FrontDoorNode& nodelist);

// Forgets the lock file, so that a stop no longer deletes it.
void ForgetLockFileWhenStopped();

}  // namespace app
