// The tool's main sequence: SETUP.FD, the nodelist, the configuration file and the summary.
#pragma once

#include <cstdint>

// Prints the banner on standard output.
void ShowBanner();

// SETUP.FD, the nodelist open, the configuration loop and the summary. Returns after the
// summary; every failure ends the program with its exit status (1, 3 or 11).
void RunExport();
