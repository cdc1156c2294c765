// Files written to the disk by a thread of their own while the program goes on: a compile hands
// over each file it has finished, and by the time the last is written most of the others are on
// the disk already.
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

  // Writes the finished file at path to the disk, after the files handed over before it. The file
  // must not be written to again. Threads may add files at the same time.
  void Add(const std::string& path);

  // Waits until every file handed over is written, and gives each path's result: 0, or the error
  // number of its failure. Nothing may be added after.
  std::map<std::string, int> Finish();

  // Waits for the file being written, and leaves the others; nothing may be added after.
  void Stop();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  std::map<std::string, int> results_;
  bool stopping_ = false;
  bool dropping_ = false;  // the destructor's: the queue is left
  std::thread worker_;
};

}  // namespace fdc
