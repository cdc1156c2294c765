// Stopping the run from outside on Windows: Ctrl-C, Ctrl-Break and the console window closed
// (or the user logging off, the system shutting down). The system calls the handler on a thread
// of its own; it deletes the named files and ends the process with the status a POSIX shell
// shows for the matching signal: 130 for Ctrl-C (SIGINT), 149 for Ctrl-Break (SIGBREAK) and 129
// for a closed console (as for SIGHUP).
//
// Holding is a lock that the handler takes too (holds nest on the run's thread, counted): while the
// run holds stop signals, a stop waits for the release. A process started with Ctrl-C ignored (a
// new process group) is not called for it, so that stays ignored.
#include <windows.h>

#include <cstring>

#include "platform/stop_signals.h"

namespace platform {
namespace {

constexpr int kSlots = 2;

struct NamedFile {
  char path[MAX_PATH];
  bool armed;
};

NamedFile gFiles[kSlots];
SRWLOCK gLock = SRWLOCK_INIT;  // held by the run around steps that must not be cut in two
int gHolds = 0;
bool gDeferred = false;  // read and written under gLock
int gDeferredStop = 0;

int SignalFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 2;
    case CTRL_BREAK_EVENT:
      return 21;
    default:
      return 1;
  }
}

UINT StatusFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 128 + 2;
    case CTRL_BREAK_EVENT:
      return 128 + 21;
    default:
      return 128 + 1;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  AcquireSRWLockExclusive(&gLock);  // waits while the run holds stops back
  if (gDeferred) {
    if (gDeferredStop == 0) gDeferredStop = SignalFor(event);
    ReleaseSRWLockExclusive(&gLock);
    // Ctrl-C and Ctrl-Break are handled so; after a closed console the system ends the process
    // once the handler returns, so the handler waits for the run to end first.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
  }
  for (NamedFile& file : gFiles) {
    if (file.armed) DeleteFileA(file.path);
  }
  // Ends at once, as a signal's default action would: no destructor and no exit routine runs
  // on this thread while the run's own thread is somewhere else.
  TerminateProcess(GetCurrentProcess(), StatusFor(event));
  return TRUE;
}

}  // namespace

void HandleStopSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool DeleteWhenStopped(StopFile slot, const char* hostPath) {
  NamedFile& file = gFiles[static_cast<int>(slot)];
  StopSignalHold hold;
  file.armed = false;
  const std::size_t length = hostPath != nullptr ? std::strlen(hostPath) : 0;
  const bool fits = length < sizeof file.path;
  if (length > 0 && fits) {
    std::memcpy(file.path, hostPath, length + 1);
    file.armed = true;
  }
  return fits;
}

void DeferStops() {
  StopSignalHold hold;
  gDeferred = true;
}

int DeferredStop() {
  StopSignalHold hold;
  return gDeferredStop;
}

const char* StopName(int stop) {
  switch (stop) {
    case 2:
      return "Ctrl-C";
    case 21:
      return "Ctrl-Break";
    case 1:
      return "the console closed";
    default:
      return "a stop";
  }
}

void ResumeStops() {
  StopSignalHold hold;
  gDeferred = false;
  gDeferredStop = 0;
}

void HoldStopSignals() {
  if (gHolds++ == 0) AcquireSRWLockExclusive(&gLock);
}

void ReleaseStopSignals() {
  if (gHolds == 0 || --gHolds > 0) return;
  ReleaseSRWLockExclusive(&gLock);
}

}  // namespace platform
