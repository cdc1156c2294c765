/*
 * Closes the nodelist under a stop-signal hold and shows the lock delete notice only after the
 * hold has ended.
 */
#include "app/watched_nodelist.h"

#include <cstring>
#include <string>

#include "app/lock_notice.h"
#include "app/stop_cleanup.h"
#include "platform/stop_signals.h"

WatchedNodelist::~WatchedNodelist() {
  std::string lockFile;
  {
    const platform::StopSignalHold hold;
    app::ForgetLockFileWhenStopped();
    lockFile = HeldLockFile(*this);
    Close();
  }
  ShowLockDeleteNotice(stdout, *this, lockFile, "\n", "");
}
