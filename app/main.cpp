// Kestrel: writes one gateway user line for every point that FrontDoor's compiled nodelist holds
// under the nodes named in the configuration file.
#include <cstdlib>

#include "app/arguments.h"
#include "app/driver.h"

int main(int argc, char** argv) {
  ShowBanner();
  ParseArguments(argc, argv);
  RunExport();
  std::exit(0);
}
