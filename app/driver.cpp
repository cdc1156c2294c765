#include "app/driver.h"

#include <cerrno>
#include <cstdio>

#include "app/config_file.h"
#include "app/environment.h"
#include "app/export.h"
#include "app/nodelist_error.h"
#include "app/open_failure.h"
#include "app/report.h"
#include "app/setup.h"
#include "app/stop_cleanup.h"
#include "kestrel_version.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"

namespace {

using app::ExportRun;

constexpr char kProgramName[] = "Kestrel";
// A lock file name: the semaphore directory, an 8.3 name and a task number of up to six digits.
constexpr std::size_t kLockNameSize = kFDNPathSize + 32;

// The exit statuses of failures.
constexpr int kOutboundFailed = 1;
constexpr int kConfigFailed = 3;
constexpr int kNodelistFailed = 11;

// The open went on without a task lock file: say so and why.
void ShowLockNotice(const WatchedNodelist& nodelist) {
  if (nodelist.HoldsLockFile()) return;
  std::fputs("\nNo task lock file is held: ", stdout);
  if (nodelist.lockSlot < 0) {
    const bool noDirectory = nodelist.systemDir[0] == '\0';
    std::fputs(FrontDoorNode::ErrorMeaning(noDirectory ? FrontDoorNode::NoSystemDir
                                                       : FrontDoorNode::NoLockSlot),
               stdout);
    return;
  }
  char lockName[kLockNameSize] = "";
  nodelist.LockFilePath(lockName, sizeof lockName);
  std::printf("%s cannot be created: %s", lockName,
              platform::ErrorText(nodelist.LockCreateError()));
}

// 0, or the exit status when the nodelist cannot be opened.
int OpenNodelist(ExportRun& run) {
  WatchedNodelist& nodelist = run.nodelist;
  const fdn::SetupPaths& paths = run.paths.setup;
  nodelist.SetNodelistDir(paths.nodelist);
  nodelist.SetSystemDir(paths.semaphore);
  const std::int16_t task = TaskFromEnvironment();
  if (const std::string notice = TaskNotice(); !notice.empty()) std::printf("\n%s", notice.c_str());
  if (nodelist.IsClosed()) nodelist.SetTask(task);
  {
    // Held, so that a stop cannot fall between the lock file made and its name handed over.
    const platform::StopSignalHold hold;
    if (!nodelist.Open()) {
      ShowBanner();
      ShowOpenFailure(nodelist, paths.nodelist, paths.semaphore, stdout);
      return kNodelistFailed;
    }
    app::DeleteLockFileWhenStopped(nodelist);
  }
  ShowLockNotice(nodelist);
  nodelist.StartWatching();
  return 0;
}

// The configuration file, or null once the failure is told.
std::FILE* OpenConfig(const ExportRun& run) {
  std::FILE* config = platform::OpenShared(run.paths.config, "r", platform::Share::DenyNone);
  if (config != nullptr) return config;
  const int error = errno;
  std::fflush(stdout);
  ReportError("Could not open config file", error);
  ShowDriveHint(run.paths.config);
  return nullptr;
}

int FailOutbound(const char* text, const ConfigRun& run) {
  const int error = errno;
  std::fflush(stdout);
  ReportError(text, error);
  ShowDriveHint(run.outboundPath);
  return kOutboundFailed;
}

// An Outbound line refused before anything is written; format names the path once.
int RefuseOutbound(const char* format, const ConfigRun& run) {
  std::fflush(stdout);
  std::fputs("Unable to open outbound file: ", stderr);
  std::fprintf(stderr, format, run.outboundPath);
  std::fputc('\n', stderr);
  return kOutboundFailed;
}

// A nodelist fault ends the run: the error named, the outbound file left as it was.
int FailNodelist(ExportRun& run) {
  const WatchedNodelist& nodelist = run.nodelist;
  ShowNodelistError(stdout, nodelist.FaultCode(), nodelist.FaultPath(),
                    nodelist.FaultFileError());
  const bool replaced = !run.config.replacement.direct();
  AbandonOutbound(run.config);
  if (replaced) std::printf("\nExport stopped; the outbound file is left as it was");
  std::fflush(stdout);
  return kNodelistFailed;
}

// A read error of the configuration file ends the run: the lines after it are unknown, so the
// outbound file is left as it was.
int FailConfigRead(ExportRun& run) {
  const int error = errno;
  const bool replaced = run.config.outbound != nullptr && !run.config.replacement.direct();
  AbandonOutbound(run.config);
  if (replaced) std::printf("\nExport stopped; the outbound file is left as it was");
  std::fflush(stdout);
  ReportConfigReadError(run.paths.config, error);
  return kConfigFailed;
}

// The configuration loop; 0, or the exit status of the failure that stopped it. A nodelist fault
// stops the loop as a failed write does, and is told as the fault it is.
int RunLoop(std::FILE* config, ExportRun& run) {
  WatchedNodelist& nodelist = run.nodelist;
  ConfigRun& loop = run.config;
  const SystemExporter exporter = [&nodelist, &loop](const char* systemValue,
                                                     std::FILE* outbound) {
    const std::uint32_t count = ExportSystem(nodelist, systemValue, outbound);
    loop.exportFailed = nodelist.Faulted();
    return count;
  };
  switch (RunConfigLoop(config, loop, exporter, stdout)) {
    case LoopOutcome::Done:
      return 0;
    case LoopOutcome::ExportFailed:
      return FailNodelist(run);
    case LoopOutcome::OutboundOpenFailed:
    case LoopOutcome::OutboundTooLong:
      return FailOutbound("Unable to open outbound file", run.config);
    case LoopOutcome::OutboundWriteFailed:
      return FailOutbound("Unable to write outbound file", run.config);
    case LoopOutcome::OutboundIsConfig:
      return RefuseOutbound("%s is the configuration file", run.config);
    case LoopOutcome::OutboundBusy:
      return RefuseOutbound("another process is writing %s", run.config);
    case LoopOutcome::ConfigReadFailed:
      return FailConfigRead(run);
  }
  return 0;
}

// The loop over the configuration file and the outbound file put in place.
int ExportConfig(std::FILE* config, ExportRun& run) {
  const int status = RunLoop(config, run);
  std::fclose(config);
  if (status != 0) return status;
  ConfigRun& outbound = run.config;
  if (!CloseOutbound(outbound)) return FailOutbound("Unable to write outbound file", outbound);
  if (outbound.outboundPath[0] == '\0') {
    std::fputs("\nNo Outbound line in the configuration file: nothing was written", stdout);
  }
  if (outbound.unchanged) {
    std::printf("\nThe list is the one in %s already: the file was left as it was",
                outbound.outboundPath);
  }
  std::printf("\n\nProcessed %lu systems to %s", static_cast<unsigned long>(outbound.processed),
              outbound.outboundPath);
  return 0;
}

}  // namespace

void ShowBanner() {
  std::printf(
      "\n%s, Version %s - points of a FrontDoor nodelist as gateway users\n"
      "Made by the Kestrel developers; free to use, copy and change.\n",
      kProgramName, kKestrelVersion);
}

int RunExport(ExportRun& run) {
  if (const int status = LoadSetup(run.paths.setup); status != 0) return status;
  if (const int status = OpenNodelist(run); status != 0) return status;
  std::FILE* config = OpenConfig(run);
  if (config == nullptr) return kConfigFailed;
  return ExportConfig(config, run);
}
