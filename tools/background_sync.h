// Files written to the disk by a thread of their own while the program goes on: a compile hands
// over each file it has finished, and by the time the last is written most of the others are on
// the disk already. A file byte for byte the one it is to replace is deleted instead, so that the
// one in place stays.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace fdc {

class BackgroundSync {
 public:
  BackgroundSync() = default;
  ~BackgroundSync() { Stop(); }
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // Writes the finished file at path to the disk, after the files handed over before it, unless
  // it is byte for byte the file kept (the one it is to replace; empty: none), when it is deleted.
  // The file must not be written to again. Threads may add files at the same time.
  void Add(const std::string& path, const std::string& kept = "");

  // The result of a file deleted for being the file kept.
  static constexpr int kSameAsKept = -1;

  // Waits until every file handed over is written, and gives each path's result: 0, kSameAsKept,
  // or the error number of its failure. Nothing may be added after.
  std::map<std::string, int> Finish();

  // Waits for the file being written, and leaves the others; nothing may be added after.
  void Stop();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::string, std::string>> queue_;  // each file and the file it replaces
  std::map<std::string, int> results_;
  bool stopping_ = false;
  bool dropping_ = false;  // the destructor's: the queue is left
  std::thread worker_;
};

}  // namespace fdc
