#include "app/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/config_file.h"
#include "app/environment.h"
#include "app/export.h"
#include "app/globals.h"
#include "app/nodelist_error.h"
#include "app/open_failure.h"
#include "app/report.h"
#include "app/setup.h"
#include "kestrel_version.h"
#include "nodelist/decimal.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"

namespace {

constexpr char kProgramName[] = "Kestrel";
// A lock file name: the semaphore directory, an 8.3 name and a task number of up to six digits.
constexpr std::size_t kLockNameSize = kFDNPathSize + 32;

// Ends the program; std::exit runs the static destructor of gNodelist, which deletes the task
// lock file.
[[noreturn]] void Exit(int status) { std::exit(status); }

// A stop deletes the lock file from now on. The lock file name is a DOS path until here; the
// handler gets the host path, resolved now.
void DeleteLockFileWhenStopped() {
  char lockName[kLockNameSize];
  std::string host;
  if (!gNodelist.HoldsLockFile()) return;
  if (gNodelist.LockFilePath(lockName, sizeof lockName) == 0) return;
  if (platform::ResolvePath(lockName, host) != 0) return;
  platform::DeleteWhenStopped(platform::StopFile::LockFile, host.c_str());
}

// The open went on without a task lock file: say so and why.
void ShowLockNotice() {
  if (gNodelist.HoldsLockFile()) return;
  std::fputs("\nNo task lock file is held: ", stdout);
  if (gNodelist.lockSlot < 0) {
    const bool noDirectory = gNodelist.systemDir[0] == '\0';
    std::fputs(FrontDoorNode::ErrorMeaning(noDirectory ? FrontDoorNode::NoSystemDir
                                                       : FrontDoorNode::NoLockSlot),
               stdout);
    return;
  }
  char lockName[kLockNameSize] = "";
  gNodelist.LockFilePath(lockName, sizeof lockName);
  std::printf("%s cannot be created: %s", lockName,
              platform::ErrorText(gNodelist.LockCreateError()));
}

void OpenNodelist() {
  gNodelist.SetNodelistDir(gNodelistPath);
  gNodelist.SetSystemDir(gSemaphorePath);
  const std::int16_t task = TaskFromEnvironment();
  if (const std::string notice = TaskNotice(); !notice.empty()) std::printf("\n%s", notice.c_str());
  if (gNodelist.IsClosed()) gNodelist.SetTask(task);
  // Held, so that a stop cannot fall between the lock file made and its name handed over.
  platform::HoldStopSignals();
  if (!gNodelist.Open()) {
    ShowBanner();
    ShowOpenFailure(gNodelist, gNodelistPath, gSemaphorePath, stdout);
    Exit(11);
  }
  DeleteLockFileWhenStopped();
  platform::ReleaseStopSignals();
  ShowLockNotice();
  gNodelist.StartWatching();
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

// An Outbound line refused before anything is written; format names the path once.
[[noreturn]] void RefuseOutbound(const char* format, const ConfigRun& run) {
  std::fflush(stdout);
  std::fputs("Unable to open outbound file: ", stderr);
  std::fprintf(stderr, format, run.outboundPath);
  std::fputc('\n', stderr);
  Exit(1);
}

// The run that the export is part of; static, so that std::exit abandons its outbound file.
ConfigRun& TheRun() {
  static ConfigRun run;
  return run;
}

// A nodelist fault ends the run: the error named, the outbound file left as it was.
[[noreturn]] void FailNodelist() {
  ShowNodelistError(stdout, gNodelist.FaultCode(), gNodelist.FaultPath(),
                    gNodelist.FaultFileError());
  const bool replaced = !TheRun().replacement.direct();
  AbandonOutbound(TheRun());
  if (replaced) std::printf("\nExport stopped; the outbound file is left as it was");
  std::fflush(stdout);
  Exit(11);
}

// A read error of the configuration file ends the run: the lines after it are unknown, so the
// outbound file is left as it was.
[[noreturn]] void FailConfigRead() {
  const int error = errno;
  const bool replaced = TheRun().outbound != nullptr && !TheRun().replacement.direct();
  AbandonOutbound(TheRun());
  if (replaced) std::printf("\nExport stopped; the outbound file is left as it was");
  std::fflush(stdout);
  ReportConfigReadError(gConfigPath, error);
  Exit(3);
}

std::uint32_t ExportOrFail(const char* systemValue, std::FILE* outbound) {
  const std::uint32_t count = ExportSystem(systemValue, outbound);
  if (gNodelist.Faulted()) FailNodelist();
  return count;
}

void RunLoop(std::FILE* config, ConfigRun& run) {
  switch (RunConfigLoop(config, run, ExportOrFail, stdout)) {
    case LoopOutcome::Done:
      return;
    case LoopOutcome::OutboundOpenFailed:
    case LoopOutcome::OutboundTooLong:
      FailOutbound("Unable to open outbound file", run);
    case LoopOutcome::OutboundWriteFailed:
      FailOutbound("Unable to write outbound file", run);
    case LoopOutcome::OutboundIsConfig:
      RefuseOutbound("%s is the configuration file", run);
    case LoopOutcome::OutboundBusy:
      RefuseOutbound("another process is writing %s", run);
    case LoopOutcome::ConfigReadFailed:
      FailConfigRead();
  }
}

}  // namespace

void ShowBanner() {
  std::printf(
      "\n%s, Version %s - points of a FrontDoor nodelist as gateway users\n"
      "Made by the Kestrel developers; free to use, copy and change.\n",
      kProgramName, kKestrelVersion);
}

void RunExport() {
  LoadSetup();
  OpenNodelist();
  std::FILE* config = OpenConfig();
  ConfigRun& run = TheRun();
  RunLoop(config, run);
  std::fclose(config);
  if (!CloseOutbound(run)) FailOutbound("Unable to write outbound file", run);
  if (run.outboundPath[0] == '\0') {
    std::fputs("\nNo Outbound line in the configuration file: nothing was written", stdout);
  }
  std::printf("\n\nProcessed %lu systems to %s", static_cast<unsigned long>(run.processed),
              run.outboundPath);
}
