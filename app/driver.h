// The tool's main sequence: SETUP.FD, the nodelist, the configuration file and the summary.
#pragma once

#include "app/run.h"

// Prints the banner on standard output.
void ShowBanner();

// SETUP.FD, the nodelist open, the configuration loop and the summary, on the run object, whose
// configuration path is set. Returns 0 after the summary, or the exit status of the failure
// (1, 3 or 11) once its messages are printed; the run object releases what it holds when it
// goes.
int RunExport(app::ExportRun& run);
