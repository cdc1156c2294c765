// Write failures as errors: a closed pipe or a file size limit would otherwise end the process by
// a signal, before any destructor runs.
#include <csignal>

#include "platform/platform.h"

namespace platform {

void ReportWriteFailuresAsErrors() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
