// Kestrel: writes one gateway user line for every point that FrontDoor's compiled nodelist holds
// under the nodes named in the configuration file.
#include <csignal>
#include <cstdlib>

#include "app/arguments.h"
#include "app/driver.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A console that goes away (kestrel | head) makes console writes fail instead of killing the
  // run, so the run still ends through std::exit and the task lock file is deleted.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  ShowBanner();
  ParseArguments(argc, argv);
  RunExport();
  std::exit(0);
}
