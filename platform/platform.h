// The platform layer: every service of the operating system that the tool and the library use.
//
// Paths handed to these functions are DOS texts as they stand in SETUP.FD, the configuration
// file or a nodelist object: a drive letter and colon, backslashes or slashes. They become host
// paths only in here (see ResolvePath). Nothing outside this directory includes an OS header.
//
// Failures are reported the C way: a null stream or a nonzero error number, with errno set to
// the same number, so callers keep the error number of their own failures.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_identity.h"

namespace platform {

// --- Paths -------------------------------------------------------------------------------

// Turns a DOS path into a host path. On Windows a DOS path is a native path: it is used as
// written, except that a drive letter whose KESTREL_DRIVE_ variable is set is resolved under it;
// a component over 255 characters or a path reaching MAX_PATH fails with ENAMETOOLONG. On POSIX
// systems:
//  - "C:..." is resolved under the directory named by KESTREL_DRIVE_C (D: by KESTREL_DRIVE_D, and
//    so on, the letter in either case); an unmapped drive fails with ENOENT.
//  - Backslash and slash both separate directories; a path starting with '/' is a host path.
//  - A path without a drive is relative to the current directory.
//  - Each existing component is matched exactly first, then without regard to ASCII case (the
//    first match in sorted order); a component that matches nothing keeps its spelling.
// Returns 0 and fills host, or an error number (ENOENT for an unmapped drive).
int ResolvePath(const char* dosPath, std::string& host);

// The drive letter (upper case) when dosPath starts with a letter and a colon whose drive variable
// is not set (on Windows: nor is it a drive of the system); 0 otherwise. Lets the tool name the
// variable to set in a hint.
char UnmappedDrive(const char* dosPath);

// The host directory each drive letter stands for: A: at 0 to Z: at 25, empty when unmapped.
using DriveMap = std::array<std::string, 26>;

// The drive map the KESTREL_DRIVE_<letter> variables give (an empty value maps nothing), read
// through lookup (the value of a variable, or null when it is not set).
DriveMap DriveMapFrom(const std::function<const char*(const char*)>& lookup);

// The drive map of every path this process resolves from now on; none: the KESTREL_DRIVE_
// variables of the process environment, read at each use (the default).
void SetDriveMap(std::optional<DriveMap> map);

// --- Files -------------------------------------------------------------------------------

enum class Share {
  DenyNone,   // no lock: other processes may read and write
  DenyWrite,  // whole-file lock: read lock for read-only opens, write lock for writing opens
};

// Opens a stream like fopen ("rb", "r", "wb", "w"). With DenyWrite an open-file-description
// lock is taken on the whole file, and the open fails with EACCES when another process holds a
// conflicting lock; a writing open takes the lock before it empties the file. On Windows the
// system's sharing modes stand for the locks (a mode without "b" is a text mode there, as with
// fopen), and a deny-write open also fails while another process has the file open for writing.
// Returns null with errno set on failure.
std::FILE* OpenShared(const char* dosPath, const char* mode, Share share);

// The same, and the identity of the file opened (see file_identity.h) as the open found it, so
// that a reader who checks later whether the path still names that file need not ask again.
std::FILE* OpenShared(const char* dosPath, const char* mode, Share share, FileIdentity& opened);

// Creates an empty file that must not exist yet (atomic: two processes never both succeed).
// The last component is created in upper case, as a DOS task would create it, and the name
// counts as taken when any letter-case variant of it exists (EEXIST). Returns 0 or an errno; on
// success created (unless null) gets the host path of the file made (the directory as found, the
// name in upper case), so that the file can be named by that path without resolving it again.
// Its search for case variants may be one shared with FirstPlainFile (directory_search.h).
int CreateExclusive(const char* dosPath, std::string* created = nullptr);

// Deletes a file (the name resolved as ResolvePath does). Returns 0 or an errno.
int DeleteFile(const char* dosPath);

// True when a regular file of that name exists; directories and other kinds do not count.
bool IsPlainFile(const char* dosPath);

// The index of the first of dosPaths for which IsPlainFile is true, or -1. The same answer as
// asking IsPlainFile of each in turn, with fewer looks at the disk: a directory that holds
// several of the names is searched for their letter-case variants once.
int FirstPlainFile(const std::vector<std::string>& dosPaths);

// True when dosPath names the file that stream is open on: the same file on disk, whatever the
// spelling, letter case or link that leads to it. False when either cannot be looked at.
bool IsSameFile(std::FILE* stream, const char* dosPath);

// --- Environment and clock -----------------------------------------------------------------

// The value of an environment variable, or null when it is not set.
const char* GetEnv(const char* name);

struct LocalDate {
  int year;   // e.g. 1998
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// The current local date and the calendar time in seconds, from the clock in use.
LocalDate Today();
std::int64_t Now();

// Replaces the clock for tests: the function returns calendar seconds, and Today() is the local
// date of that time. An empty function restores the system clock.
void SetClock(std::function<std::int64_t()> clock);

// --- Code page -----------------------------------------------------------------------------

// Fills upper[0..127] with the upper-case forms of characters 128 to 255 in the code page in use
// (NodelistCodePage; when KESTREL_CODEPAGE is unset: 437 on POSIX systems, the console's code
// page on Windows; 437, 850 and 866 are known). Returns false for an unknown code page, after filling the identity.
bool UpperCaseTable(std::uint8_t upper[128]);

// The same for a given code page number.
bool UpperCaseTableFor(int codePage, std::uint8_t upper[128]);

// The code page in use: the one set by SetCodePage, or else the one named by KESTREL_CODEPAGE
// (see CodePageFrom). UpperCaseTable reads it too.
int NodelistCodePage();

// The code page a KESTREL_CODEPAGE value names: the system's default when null or empty, -1 when
// not a number.
int CodePageFrom(const char* value);

// The code page of the nodelist's texts from now on; none: KESTREL_CODEPAGE of the process
// environment, read at each use (the default).
void SetCodePage(std::optional<int> codePage);

// --- Process ---------------------------------------------------------------------------

// From now on a write to a closed pipe or past the file size limit fails with EPIPE or EFBIG
// instead of ending the process, so the program still ends through its own exit path.
void ReportWriteFailuresAsErrors();

// --- Errors ------------------------------------------------------------------------------

// The system's text for an error number; "Unknown error" for a number outside its list.
const char* ErrorText(int errorNumber);

}  // namespace platform
