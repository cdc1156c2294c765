// Stopping the run from outside: Ctrl-C (SIGINT), kill (SIGTERM) and a closed terminal (SIGHUP).
//
// A stop deletes the files named beforehand (the task lock file, a temporary outbound file) and
// ends the process with the exit status 128 + the signal number (130, 143, 129), the number a
// shell shows for a process stopped by that signal. The handler makes only async-signal-safe
// calls: it deletes the named files by their host paths, which were copied into fixed buffers
// when they were named, and ends the process with _exit.
//
// While stop signals are held, a stop waits; it takes effect when they are released. Hold them
// around a step that must not be cut in two (creating a file and naming it for deletion; putting
// a file in place and forgetting its temporary name).
#pragma once

namespace platform {

// The files a stop deletes, one slot each.
enum class StopFile { LockFile = 0, Temporary = 1 };

// Installs the handler for SIGINT, SIGTERM and SIGHUP. A signal that the process was started
// with ignored (nohup; a shell's background job and SIGINT) stays ignored. Call once, early.
void HandleStopSignals();

// Names the file (a host path, see ResolvePath) that a stop deletes for the slot; null or empty
// forgets the slot. False, and the slot forgotten, when the path does not fit the buffer.
bool DeleteWhenStopped(StopFile slot, const char* hostPath);

// Holds stop signals back, and lets them through again (a held stop then takes effect). Holds
// nest: each hold needs its release.
void HoldStopSignals();
void ReleaseStopSignals();

// From now on a stop ends nothing: the handler only notes the signal (DeferredStop). For the end of
// a run that has done its work (the new list in place), so that a stop which arrives then, or
// was held until then, waits for the summary and the clean-up and the run ends with the status
// of a finished run. Call it while stop signals are held, in the same hold as the step that
// finished the work.
void DeferStops();

// The signal number of the first stop noted since DeferStops (0 for none); a stop's name for a
// notice. Windows gives the POSIX number of the matching signal (2 Ctrl-C, 21 Ctrl-Break, 1 a
// closed console).
int DeferredStop();
const char* StopName(int stop);

// Stops end the process again, and the noted stop is forgotten (for a process that runs again,
// such as a test).
void ResumeStops();

// Holds stop signals for as long as it lives: the step it guards cannot be cut in two, and a
// stop that arrives meanwhile takes effect when the guard goes (unless an outer hold remains).
class StopSignalHold {
 public:
  StopSignalHold() { HoldStopSignals(); }
  ~StopSignalHold() { ReleaseStopSignals(); }
  StopSignalHold(const StopSignalHold&) = delete;
  StopSignalHold& operator=(const StopSignalHold&) = delete;
};

}  // namespace platform
