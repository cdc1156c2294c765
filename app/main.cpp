// Kestrel: writes one gateway user line for every point that FrontDoor's compiled nodelist holds
// under the nodes named in the configuration file.
#include <cstdlib>

#include "app/arguments.h"
#include "app/code_page_check.h"
#include "app/driver.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  // A console that goes away (kestrel | head) and a file size limit make writes fail instead of
  // killing the run, so the run still ends through std::exit and the task lock file is deleted.
  platform::ReportWriteFailuresAsErrors();
  // Ctrl-C, kill and a closed terminal delete the task lock file and the temporary outbound
  // file before the run ends.
  platform::HandleStopSignals();
  ShowBanner();
  ParseArguments(argc, argv);
  RefuseUnknownCodePage();
  RunExport();
  std::exit(0);
}
