// The notices about the task lock file, for both programs: a run that goes on without one, and a
// lock file that the close of the nodelist could not delete (it stays in the semaphore
// directory, holding its slot, until someone deletes it).
#pragma once

#include <cstdio>
#include <string>

#include <kestrel/nodelist/nodelist.h>

namespace app {

// "No task lock file is held: " and the reason (no system directory, all 256 slots taken, or
// the lock file's name and why it could not be made); empty when the nodelist holds its lock
// file.
std::string LockNoticeText(const FrontDoorNode& nodelist);

}  // namespace app

// The name of the lock file that nodelist holds (to be taken before the close), or empty.
std::string HeldLockFile(const FrontDoorNode& nodelist);

// After the close: when lockFile (from HeldLockFile) was not deleted, prints "Task lock file
// NAME cannot be deleted: REASON" on out, after prefix and before suffix; nothing otherwise.
void ShowLockDeleteNotice(std::FILE* out, const FrontDoorNode& nodelist,
                          const std::string& lockFile, const char* prefix, const char* suffix);
