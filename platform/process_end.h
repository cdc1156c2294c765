// What the end of a process does for the files it leaves open.
#pragma once

namespace platform {

// True where a program that has done its work may leave the files it only reads open for the end
// of its process to close, once it has deleted its task lock file: on POSIX systems, where a
// file held open keeps no one from renaming a new file over it or deleting it, and its read lock
// (advisory) goes with the descriptors when the process ends, microseconds later. False on
// Windows, where an open file's sharing mode refuses a writer until its handle is closed: there
// the files are closed before the lock file goes, as the lock protocol has it.
#if defined(_WIN32)
inline constexpr bool kEndClosesReadFiles = false;
#else
inline constexpr bool kEndClosesReadFiles = true;
#endif

}  // namespace platform
