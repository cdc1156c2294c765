// Write failures as errors on Windows: a write to a closed pipe already fails with an error
// here, and the system is told not to stop the run with a message box for a drive that is not
// ready or a disk error, but to fail the call instead.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

void ReportWriteFailuresAsErrors() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
}

}  // namespace platform
