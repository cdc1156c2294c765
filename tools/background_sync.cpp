// Files written to the disk by a thread of their own: see background_sync.h.
#include "tools/background_sync.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/put_in_place.h"

namespace fdc {
namespace {

// Whether the two files hold the same bytes; false when either cannot be read.
bool SameBytes(const std::string& a, const std::string& b) {
  std::error_code error;
  const auto size = std::filesystem::file_size(a, error);
  if (error || std::filesystem::file_size(b, error) != size || error) return false;
  const auto close = [](std::FILE* f) { return f != nullptr ? std::fclose(f) : 0; };
  std::unique_ptr<std::FILE, decltype(close)> first(std::fopen(a.c_str(), "rb"), close);
  std::unique_ptr<std::FILE, decltype(close)> second(std::fopen(b.c_str(), "rb"), close);
  if (!first || !second) return false;
  std::vector<char> x(64 * 1024);
  std::vector<char> y(x.size());
  for (;;) {
    const std::size_t n = std::fread(x.data(), 1, x.size(), first.get());
    if (std::fread(y.data(), 1, x.size(), second.get()) != n ||
        std::memcmp(x.data(), y.data(), n) != 0) {
      return false;
    }
    if (n < x.size()) return std::ferror(first.get()) == 0 && std::ferror(second.get()) == 0;
  }
}

}  // namespace

void BackgroundSync::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void BackgroundSync::Add(const std::string& path, const std::string& kept) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(path, kept);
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
  return std::move(results_);
}

void BackgroundSync::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (dropping_ || (stopping_ && queue_.empty())) return;
    const auto [path, kept] = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    int result = 0;
    std::error_code ignored;
    if (!kept.empty() && SameBytes(path, kept) && std::filesystem::remove(path, ignored)) {
      result = kSameAsKept;
    } else {
      result = platform::SyncFile(path.c_str());
    }
    lock.lock();
    results_[path] = result;
  }
}

}  // namespace fdc
