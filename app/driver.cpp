#include "app/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/config_file.h"
#include "app/environment.h"
#include "app/export.h"
#include "app/globals.h"
#include "app/open_failure.h"
#include "app/report.h"
#include "app/setup.h"
#include "nodelist/decimal.h"
#include "platform/platform.h"

namespace {

constexpr char kProgramName[] = "Kestrel";
constexpr char kVersion[] = "1.00";

// Ends the program; std::exit runs the static destructor of gNodelist, which deletes the task
// lock file.
[[noreturn]] void Exit(int status) { std::exit(status); }

void OpenNodelist() {
  gNodelist.SetNodelistDir(gNodelistPath);
  gNodelist.SetSystemDir(gSemaphorePath);
  const std::int16_t task = TaskFromEnvironment();
  if (gNodelist.IsClosed()) gNodelist.SetTask(task);
  if (gNodelist.Open()) return;
  ShowBanner();
  ShowOpenFailure(gNodelist, gNodelistPath, gSemaphorePath, stdout);
  Exit(11);
}

std::FILE* OpenConfig() {
  std::FILE* config = platform::OpenShared(gConfigPath, "r", platform::Share::DenyNone);
  if (config != nullptr) return config;
  const int error = errno;
  std::fflush(stdout);
  ReportError("Could not open config file", error);
  ShowDriveHint(gConfigPath);
  Exit(3);
}

[[noreturn]] void FailOutbound(const char* text, const ConfigRun& run) {
  const int error = errno;
  std::fflush(stdout);
  ReportError(text, error);
  ShowDriveHint(run.outboundPath);
  Exit(1);
}

void RunLoop(std::FILE* config, ConfigRun& run) {
  switch (RunConfigLoop(config, run, ExportSystem, stdout)) {
    case LoopOutcome::Done:
      return;
    case LoopOutcome::OutboundOpenFailed:
    case LoopOutcome::OutboundTooLong:
      FailOutbound("Unable to open outbound file", run);
    case LoopOutcome::OutboundWriteFailed:
      FailOutbound("Unable to write outbound file", run);
  }
}

}  // namespace

void ShowBanner() {
  std::printf(
      "\n%s, Version %s - points of a FrontDoor nodelist as gateway users\n"
      "Made by the Kestrel developers; free to use, copy and change.\n",
      kProgramName, kVersion);
}

std::int16_t TaskFromEnvironment() {
  return static_cast<std::int16_t>(fdn::ReadDecimalLow16(Env("TASK")));
}

void RunExport() {
  LoadSetup();
  OpenNodelist();
  std::FILE* config = OpenConfig();
  ConfigRun run;
  RunLoop(config, run);
  std::fclose(config);
  if (!CloseOutbound(run)) FailOutbound("Unable to write outbound file", run);
  std::printf("\n\nProcessed %lu systems to %s", static_cast<unsigned long>(run.processed),
              run.outboundPath);
}
