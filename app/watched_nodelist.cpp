#include "app/watched_nodelist.h"

#include <cstring>
#include <string>

#include "app/lock_notice.h"

#include "platform/stop_signals.h"

WatchedNodelist::~WatchedNodelist() {
  platform::HoldStopSignals();
  platform::DeleteWhenStopped(platform::StopFile::LockFile, nullptr);
  const std::string lockFile = HeldLockFile(*this);
  Close();
  platform::ReleaseStopSignals();
  ShowLockDeleteNotice(stdout, *this, lockFile, "\n", "");
}

std::int16_t WatchedNodelist::OnError(std::int16_t code) {
  if (watching_ && faultCode_ == 0 && code != 0) {
    faultCode_ = code;
    if (const FDNFile* file = ErrorFile(code)) {
      std::memcpy(faultPath_, file->path, sizeof faultPath_);
      faultPath_[sizeof faultPath_ - 1] = '\0';
      faultFileError_ = file->lastError;
    }
  }
  return FDNCachedNode::OnError(code);
}

void WatchedNodelist::StartWatching() { watching_ = true; }
