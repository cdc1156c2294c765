// FrontDoor's busy and freeze files: while FDNC.NOW (a compiler writes the nodelist),
// FDNLFREZ.ALL or FDNLFREZ.<task> stands in the system directory, the nodelist must not be
// opened. Both programs wait a short while for them to go before they open the nodelist, and
// open none while one stands.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// How long a program waits for a busy or freeze file to go.
constexpr int kBusyWaitSeconds = 5;

// The path of the first busy or freeze file that stands in systemDir (a DOS path, the semaphore
// directory), for the task number; empty when none does, or no directory is named.
std::string BusyFile(const char* systemDir, std::int16_t task);

// Waits while a busy or freeze file stands, up to kBusyWaitSeconds, and returns the one still
// standing then, or empty once none does.
std::string WaitWhileBusy(const char* systemDir, std::int16_t task);

// "The nodelist is being compiled: PATH still stands after 5 seconds, so it was not opened" ("is
// frozen" for a freeze file), the message of both programs for the file WaitWhileBusy returned;
// without waited, for one found once the answer was read: "... PATH appeared during the run, so
// the answer may mix two nodelists".
std::string BusyText(const std::string& busyFile, bool waited = true);

// The file name in the directory (a DOS path): a separator between them of the directory's own
// kind ('/' for a path written with slashes only, else '\') unless it ends with one or a colon.
std::string InDirectory(const std::string& directory, const char* name);

}  // namespace app
