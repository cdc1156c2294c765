// FrontDoor's SETUP.FD: the system, semaphore and nodelist paths it names, with their path macros
// expanded. Both programs find their nodelist through this reader, and so does the modern layer.
//
// The file is opened deny-write and read as one block of 14699 bytes. The three texts stand at
// fixed offsets; each must end within the 72-byte path field, and must still fit it once its
// macros are expanded: a path that does not fit is refused, never shortened.
//
// SETUP.FD is found in the directory named by the FD variable (a separator is put between when the
// value does not end with '\' or '/': '/' when the value is written with slashes only, else '\'),
// or else in the current directory. A drive letter in that name
// is resolved when the file is opened, as every DOS path is (platform/platform.h).
//
// Path macros are "$[" name "]":
//   SYSPATH  the system path as it then stands (its text as read while the system path itself is
//            expanded, the expanded system path for the other two)
//   PADTASK  the TASK variable read as a decimal number, low 16 bits, "%03u"
//   YYYY     the local year, "%u"
//   YY       years since 1900, "%02u" (2000 gives 100)
//   DD, MM   the local day and month, "%02u"
//   other    the environment variable of exactly that name; empty when it is not set
// The six names are matched without regard to ASCII case; an environment name is used exactly
// as written and whole, however long. A name without its closing ']' runs to the end of the
// path and is still expanded. A '$' not followed by '[' is an ordinary character.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace fdn {

// The value of an environment variable, or null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

enum class SetupStatus {
  Ok,
  NoMemory,         // the block buffer cannot be had
  CannotOpen,       // SETUP.FD cannot be opened
  FdTooLong,        // FD plus "\SETUP.FD" does not fit the file name field (the programs' check)
  TooShort,         // the file holds fewer bytes than the block
  ReadFailed,       // the block cannot be read (errorNumber says why)
  PathTooLong,      // a text at one of the offsets does not end within the path field
  ExpandedTooLong,  // a path does not fit its field once its macros are expanded
};

// The three path fields, 71 characters and the NUL each. An empty semaphore path (as read or as
// expanded) takes the system path.
struct SetupPaths {
  char system[72] = {};
  char semaphore[72] = {};
  char nodelist[72] = {};
};

struct SetupOutcome {
  SetupStatus status = SetupStatus::Ok;
  char fileName[72] = {};     // the SETUP.FD name that was tried (empty: FD too long for one)
  int errorNumber = 0;        // CannotOpen, ReadFailed: the system's error number
  bool locked = false;        // CannotOpen: another process holds the file deny-write
  std::size_t bytesRead = 0;  // TooShort: how many bytes the file holds
  const char* pathName = "";  // PathTooLong, ExpandedTooLong: "system", "semaphore", "nodelist"
  char pathAsRead[72] = {};   // ExpandedTooLong: the path before expansion
};

// Reads SETUP.FD named fileName (a DOS path of at most 71 characters; a longer one gives
// FdTooLong) into paths. The fields are written one by one as they are taken and expanded, so
// after a PathTooLong or ExpandedTooLong the earlier ones are set; a file that cannot be opened
// or is too short leaves paths as they were.
SetupOutcome ReadSetupFile(const char* fileName, SetupPaths& paths, const EnvLookup& env);

// Finds SETUP.FD by fd, the value of the FD variable (null when it is not set), and reads it as
// ReadSetupFile does. FdTooLong when the name does not fit its field.
SetupOutcome FindSetupFile(const char* fd, SetupPaths& paths, const EnvLookup& env);

// The message of a failed read, in the programs' words, without a line end before or after
// (CannotOpen's text has one inside); empty for Ok. Each names the file tried and the reason:
// CannotOpen is the classic two lines followed by a third, "PATH: reason" (the system's text, or
// "another process is writing it" for a deny-write conflict); ReadFailed is "PATH cannot be read:
// reason", TooShort "PATH is too short: N of 14699 bytes".
std::string SetupProblemText(const SetupOutcome& outcome);

// Expands path into output, a field of limit bytes (limit >= 1), with systemPath as SYSPATH. The
// output always ends with a NUL and holds at most limit-1 characters. Returns false when the
// expansion did not fit and was cut, so that the caller can refuse the path.
bool ExpandPathMacros(const char* path, const char* systemPath, const EnvLookup& env, char* output,
                      std::size_t limit);

}  // namespace fdn
