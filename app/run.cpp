#include "app/run.h"

#include <optional>

#include "app/arguments.h"
#include "app/driver.h"

namespace app {

int Run(int argc, char** argv, ExportRun& run) {
  ShowBanner();
  if (const std::optional<int> status = ParseArguments(argc, argv, run.paths)) return *status;
  return RunExport(run);
}

int Run(int argc, char** argv) {
  ExportRun run;
  return Run(argc, argv, run);
}

}  // namespace app
