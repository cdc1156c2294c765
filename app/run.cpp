#include "app/run.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/arguments.h"
#include "app/code_page_check.h"
#include "app/driver.h"
#include "app/environment.h"
#include "platform/platform.h"

namespace app {

namespace {

// The drive map and code page of the run, from its environment (app/environment.h), for every
// path it resolves and name it upper-cases; the platform's defaults again when the run ends.
class PlatformSettings {
 public:
  PlatformSettings() {
    platform::SetDriveMap(platform::DriveMapFrom(Env));
    platform::SetCodePage(platform::CodePageFrom(Env("KESTREL_CODEPAGE")));
  }
  ~PlatformSettings() {
    platform::SetDriveMap(std::nullopt);
    platform::SetCodePage(std::nullopt);
  }
  PlatformSettings(const PlatformSettings&) = delete;
  PlatformSettings& operator=(const PlatformSettings&) = delete;
};

}  // namespace

int Run(int argc, char** argv, ExportRun& run) {
  const PlatformSettings settings;
  ShowBanner();
  if (const std::optional<int> status = ParseArguments(argc, argv, run.paths)) return *status;
  // A code page the tool does not know is refused as a usage error is.
  if (const std::string refusal = CodePageRefusal(); !refusal.empty()) {
    std::printf("\n%s", refusal.c_str());
    return 2;
  }
  return RunExport(run);
}

int Run(int argc, char** argv) {
  ExportRun run;
  return Run(argc, argv, run);
}

}  // namespace app
