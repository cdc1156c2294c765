// kestrel-query: lookups, walks, sysop searches and phone translation in FrontDoor's compiled
// nodelist, for a sysop's prompt and for scripts.
#include "platform/platform.h"
#include "platform/stop_signals.h"
#include "query/run.h"

int main(int argc, char** argv) {
  // A closed pipe (kestrel-query zones | head) makes writes fail instead of killing the process,
  // so the nodelist is still closed and the task lock file deleted.
  platform::ReportWriteFailuresAsErrors();
  // Ctrl-C, kill and a closed terminal delete the task lock file before the process ends.
  platform::HandleStopSignals();
  return query::Run(argc, argv);
}
