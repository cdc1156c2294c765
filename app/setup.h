// FrontDoor's SETUP.FD: the system, semaphore and nodelist paths, with their macros expanded.
//
// SETUP.FD is found in the directory named by FD (a '\' or '/' is put between when the value
// does not end with one) or else in the current directory, opened deny-write and read as one
// block of 14699 bytes. The three texts stand at fixed offsets; each must end within the
// program's 72-byte path field, and must still fit it once its macros are expanded.
#pragma once

#include <cstddef>
#include <cstdio>

enum class SetupStatus {
  Ok,
  NoMemory,         // the block buffer cannot be had
  CannotOpen,       // SETUP.FD cannot be opened
  FdTooLong,        // FD plus "\SETUP.FD" does not fit the file name field
  TooShort,         // the file holds fewer bytes than the block
  PathTooLong,      // a text at one of the offsets does not end within the path field
  ExpandedTooLong,  // a path does not fit its field once its macros are expanded
};

struct SetupResult {
  SetupStatus status = SetupStatus::Ok;
  char fileName[72] = {};     // the SETUP.FD name that was tried
  std::size_t bytesRead = 0;  // TooShort: how many bytes the file holds
  const char* pathName = "";  // PathTooLong, ExpandedTooLong: "system", "semaphore", "nodelist"
  char pathAsRead[72] = {};   // ExpandedTooLong: the path before expansion
};

// Reads SETUP.FD into gSystemPath, gSemaphorePath and gNodelistPath. Prints nothing.
SetupResult ReadSetup();

// Prints the message for a failed ReadSetup (hint lines on stderr).
void ShowSetupProblem(const SetupResult& result, std::FILE* out);

// ReadSetup, and on failure the message and exit status 11.
void LoadSetup();
