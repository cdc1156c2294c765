// Finding the nodelist: FrontDoor's SETUP.FD and the system, semaphore and nodelist paths it
// names, with their macros expanded (nodelist/setup_file.h reads the file), for both programs.
//
// SETUP.FD is found in the directory named by FD (a '\' or '/' is put between when the value
// does not end with one) or else in the current directory.
#pragma once

#include <cstddef>
#include <cstdio>

#include "nodelist/setup_file.h"

using SetupStatus = fdn::SetupStatus;

struct SetupResult {
  SetupStatus status = SetupStatus::Ok;
  char fileName[72] = {};     // the SETUP.FD name that was tried
  int errorNumber = 0;        // CannotOpen: the system's error number
  std::size_t bytesRead = 0;  // TooShort: how many bytes the file holds
  const char* pathName = "";  // PathTooLong, ExpandedTooLong: "system", "semaphore", "nodelist"
  char pathAsRead[72] = {};   // ExpandedTooLong: the path before expansion
};

// Reads SETUP.FD into gSystemPath, gSemaphorePath and gNodelistPath. Prints nothing.
SetupResult ReadSetup();

// The same for a SETUP.FD named by the caller (a DOS path of at most 71 characters; a longer one
// gives FdTooLong).
SetupResult ReadSetupFrom(const char* fileName);

// Prints the message for a failed ReadSetup (hint lines on stderr).
void ShowSetupProblem(const SetupResult& result, std::FILE* out);

// ReadSetup, and on failure the message and exit status 11.
void LoadSetup();
