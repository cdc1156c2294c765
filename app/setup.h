// Finding the nodelist: FrontDoor's SETUP.FD and the system, semaphore and nodelist paths it
// names, with their macros expanded (nodelist/setup_file.h finds and reads the file, for both
// programs and the modern layer). The FD variable and the macros' variables come from the
// tool's environment (app/environment.h).
#pragma once

#include <cstdio>

#include "nodelist/setup_file.h"

using SetupStatus = fdn::SetupStatus;
using SetupResult = fdn::SetupOutcome;

// Finds SETUP.FD by the FD variable and reads it into paths. Prints nothing.
SetupResult ReadSetup(fdn::SetupPaths& paths);

// Prints the message for a failed ReadSetup (hint lines on stderr).
void ShowSetupProblem(const SetupResult& result, std::FILE* out);

// ReadSetup, and on failure the message: 0, or the exit status 11.
int LoadSetup(fdn::SetupPaths& paths);
