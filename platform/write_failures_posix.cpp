// Write failures as errors: a closed pipe or a file size limit would otherwise end the process by
// a signal, before any destructor runs. The two signals are blocked, in one call, rather than
// ignored one by one: a write then fails with EPIPE or EFBIG all the same, and the signal stays
// pending, unseen, until the process ends.
#include <signal.h>

#include "platform/platform.h"

namespace platform {

void ReportWriteFailuresAsErrors() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace platform
