// Kestrel: writes one gateway user line for every point that FrontDoor's compiled nodelist holds
// under the nodes named in the configuration file.
#include "app/run.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  // A console that goes away (kestrel | head) and a file size limit make writes fail instead of
  // killing the run, so the run still returns here and the task lock file is deleted.
  platform::ReportWriteFailuresAsErrors();
  // Ctrl-C, kill and a closed terminal delete the task lock file and the temporary outbound
  // file before the run ends.
  platform::HandleStopSignals();
  return app::Run(argc, argv);
}
