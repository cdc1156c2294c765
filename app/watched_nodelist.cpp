#include "app/watched_nodelist.h"

#include "app/stop_cleanup.h"
#include "platform/stop_signals.h"

WatchedNodelist::~WatchedNodelist() {
  const platform::StopSignalHold hold;
  app::ForgetLockFileWhenStopped();
  Close();
}
