// The tool's run: everything but main. A run object owns what one run holds; Run makes one,
// carries it through the command line, SETUP.FD, the nodelist, the configuration loop and the
// summary, and returns the exit status. Nothing below main ends the process (a stop signal
// aside, see platform/stop_signals.h).
#pragma once

#include <cstddef>
#include <cstdio>

#include "app/config_file.h"
#include "app/nodelist_snapshot.h"
#include "app/watched_nodelist.h"
#include "nodelist/setup_file.h"

namespace app {

constexpr std::size_t kPathField = 72;  // 71 characters and the NUL

// The paths of a run: from the command line (the configuration file and the program's
// directory) and from SETUP.FD (the system, semaphore and nodelist paths, macros expanded).
struct RunPaths {
  char config[kPathField] = {};
  char programDir[kPathField] = {};
  fdn::SetupPaths setup;
};

// One run of the export. Its members go in reverse order: the outbound file's replacement is
// abandoned (unless it was put in place) before the nodelist is closed and its task lock file
// deleted, on every path out of the run.
struct ExportRun {
  ExportRun() = default;
  ExportRun(const ExportRun&) = delete;
  ExportRun& operator=(const ExportRun&) = delete;

  RunPaths paths;
  WatchedNodelist nodelist;
  NodelistSnapshot opened;  // the nodelist's files as the open found them
  ConfigRun config;
};

// Runs the tool on its command line with the given run object and returns the exit status: 0,
// or 1 (outbound file), 2 (command line), 3 (configuration file), 11 (SETUP.FD or nodelist).
int Run(int argc, char** argv, ExportRun& run);

// The same with a run object of its own, which is gone (the nodelist closed, its task lock file
// deleted) before the run reports a stop that came once the new list was in place.
int Run(int argc, char** argv);

// The notice of a stop that came after the new list was put in place (platform::DeferredStop);
// nothing when none came.
void ReportDeferredStop(std::FILE* out);

}  // namespace app
