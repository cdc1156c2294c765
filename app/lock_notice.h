// The notice for a task lock file that the close of the nodelist could not delete: the file
// stays in the semaphore directory, holding its slot, until someone deletes it.
#pragma once

#include <cstdio>
#include <string>

#include <kestrel/nodelist/nodelist.h>

// The name of the lock file that nodelist holds (to be taken before the close), or empty.
std::string HeldLockFile(const FrontDoorNode& nodelist);

// After the close: when lockFile (from HeldLockFile) was not deleted, prints "Task lock file
// NAME cannot be deleted: REASON" on out, after prefix and before suffix; nothing otherwise.
void ShowLockDeleteNotice(std::FILE* out, const FrontDoorNode& nodelist,
                          const std::string& lockFile, const char* prefix, const char* suffix);
