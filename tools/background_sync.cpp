// Files written to the disk by a thread of their own: see background_sync.h.
#include "tools/background_sync.h"

#include <utility>

#include "platform/put_in_place.h"

namespace fdc {

void BackgroundSync::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void BackgroundSync::Add(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(path);
    // The first file starts the thread, under the lock, so that two threads adding at once cannot
    // both start it.
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  wake_.notify_one();
}

std::map<std::string, int> BackgroundSync::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
  // The worker has ended by now, or was never started, so results_ is read without the lock.
  return std::move(results_);
}

void BackgroundSync::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Finish() sets only stopping_, so the queue is emptied first; dropping_ ends the loop with
    // files still queued.
    if (dropping_ || (stopping_ && queue_.empty())) return;
    const std::string path = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked during the slow write, so that Add() need not wait for the disk.
    lock.unlock();
    const int result = platform::SyncFile(path.c_str());
    lock.lock();
    // A path added twice keeps the later result.
    results_[path] = result;
  }
}

}  // namespace fdc
