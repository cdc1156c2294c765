// Stop signals on POSIX systems: one handler for SIGINT, SIGTERM and SIGHUP that deletes the
// named files and ends the process with the status 128 + the signal number.
//
// The named paths live in fixed buffers. Naming writes the path first and marks the slot armed
// last; forgetting unmarks it first. Both happen with the stop signals blocked, so the handler
// never sees a path half written.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/stop_signals.h"

namespace platform {
namespace {

constexpr int kSlots = 2;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct NamedFile {
  char path[PATH_MAX];
  volatile sig_atomic_t armed;
};

NamedFile gFiles[kSlots];
int gHolds = 0;
volatile sig_atomic_t gDeferred = 0;
volatile sig_atomic_t gDeferredStop = 0;

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

extern "C" void OnStopSignal(int signal) {
  if (gDeferred != 0) {
    if (gDeferredStop == 0) gDeferredStop = signal;
    return;
  }
  for (NamedFile& file : gFiles) {
    if (file.armed != 0) unlink(file.path);
  }
  _exit(128 + signal);
}

}  // namespace

void HandleStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_mask = StopSet();  // one stop at a time
  action.sa_flags = 0;
  for (int signal : kStopSignals) {
    // Installed, and the inherited disposition read back, in one call. One that was ignored
    // (nohup, or a background job of a shell) is put back at once: a signal in the moment
    // between the two calls is taken as a stop.
    struct sigaction inherited {};
    if (sigaction(signal, &action, &inherited) != 0) continue;
    if (inherited.sa_handler == SIG_IGN) sigaction(signal, &inherited, nullptr);
  }
}

bool DeleteWhenStopped(StopFile slot, const char* hostPath) {
  NamedFile& file = gFiles[static_cast<int>(slot)];
  StopSignalHold hold;
  file.armed = 0;
  const std::size_t length = hostPath != nullptr ? std::strlen(hostPath) : 0;
  const bool fits = length < sizeof file.path;
  if (length > 0 && fits) {
    std::memcpy(file.path, hostPath, length + 1);
    file.armed = 1;
  }
  return fits;
}

void DeferStops() {
  StopSignalHold hold;
  gDeferred = 1;
}

int DeferredStop() { return gDeferredStop; }

const char* StopName(int stop) {
  switch (stop) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a stop signal";
  }
}

void ResumeStops() {
  StopSignalHold hold;
  gDeferred = 0;
  gDeferredStop = 0;
}

void HoldStopSignals() {
  if (gHolds++ > 0) return;
  const sigset_t set = StopSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseStopSignals() {
  if (gHolds == 0 || --gHolds > 0) return;
  const sigset_t set = StopSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace platform
