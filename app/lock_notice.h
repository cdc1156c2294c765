// The notice of a run that goes on without a task lock file, for both programs: "No task lock
// file is held: " and the reason (no system directory, all 256 slots taken, or the lock file's
// name and why it could not be made).
#pragma once

#include <string>

#include <kestrel/nodelist/nodelist.h>

namespace app {

// The notice for an open nodelist; empty when it holds its lock file.
std::string LockNoticeText(const FrontDoorNode& nodelist);

}  // namespace app
