// A file written piece by piece, a large one behind the caller: see nodelist_writer.h.
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/put_in_place.h"
#include "writer/nodelist_writer.h"

namespace fdtest {
namespace {

constexpr std::size_t kPiece = 128 * 1024;
constexpr std::size_t kPiecesQueued = 2;  // besides the one being filled
constexpr std::size_t kWriteBackStep = 1024 * 1024;

}  // namespace

// The thread that writes the full pieces in order, and what it shares with the caller.
struct OutputFile::Behind {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<char>> queue;   // full pieces, oldest first
  std::vector<std::vector<char>> spare;  // written pieces, to be filled again
  bool writing = false;                  // a piece taken from the queue is being written
  bool failed = false;
  bool stopping = false;
  std::thread thread;

  void Work(std::FILE* file) {
    std::size_t unsent = 0;  // bytes written since the system was last asked to write them out
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || !queue.empty(); });
      if (queue.empty()) return;
      std::vector<char> piece = std::move(queue.front());
      queue.pop_front();
      writing = true;
      const bool skip = failed;
      lock.unlock();
      bool ok = skip || std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
      unsent += piece.size();
      if (ok && !skip && unsent >= kWriteBackStep) {
        ok = std::fflush(file) == 0;
        platform::StartWriteBack(file);
        unsent = 0;
      }
      piece.clear();
      lock.lock();
      failed = failed || !ok;
      writing = false;
      spare.push_back(std::move(piece));
      changed.notify_all();
    }
  }
};

OutputFile::OutputFile(const std::string& path)
    : path_(path), file_(std::fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
  // Pieces are written whole: stdio holds no copy of them.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  piece_.reserve(kPiece);
}

OutputFile::~OutputFile() {
  if (behind_) {
    {
      std::lock_guard<std::mutex> lock(behind_->mutex);
      behind_->queue.clear();
      behind_->stopping = true;
    }
    behind_->changed.notify_all();
    behind_->thread.join();
  }
  if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::Fail() const { throw std::runtime_error("cannot write " + path_); }

void OutputFile::Write(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const std::size_t n = std::min(size, kPiece - piece_.size());
    piece_.insert(piece_.end(), bytes, bytes + n);
    bytes += n;
    size -= n;
    if (piece_.size() == kPiece) Send();
  }
}

// Hands the full piece to the thread (started with the first), waiting while the queue is full.
void OutputFile::Send() {
  if (!behind_) {
    behind_ = std::make_unique<Behind>();
    behind_->thread = std::thread([this] { behind_->Work(file_); });
  }
  std::vector<char> next;
  {
    std::unique_lock<std::mutex> lock(behind_->mutex);
    behind_->changed.wait(
        lock, [this] { return behind_->failed || behind_->queue.size() < kPiecesQueued; });
    if (behind_->failed) Fail();
    behind_->queue.push_back(std::move(piece_));
    if (!behind_->spare.empty()) {
      next = std::move(behind_->spare.back());
      behind_->spare.pop_back();
    }
  }
  behind_->changed.notify_all();
  piece_ = std::move(next);
  piece_.clear();
  piece_.reserve(kPiece);
}

// Writes every byte given so far: the thread's queue, then the piece being filled.
void OutputFile::Drain() {
  if (behind_) {
    std::unique_lock<std::mutex> lock(behind_->mutex);
    behind_->changed.wait(
        lock, [this] { return behind_->failed || (behind_->queue.empty() && !behind_->writing); });
    if (behind_->failed) Fail();
  }
  if (!piece_.empty() && std::fwrite(piece_.data(), 1, piece_.size(), file_) != piece_.size()) {
    Fail();
  }
  piece_.clear();
}

void OutputFile::Seek(std::uint64_t offset) {
  Drain();
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
      std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
    Fail();
  }
}

void OutputFile::Close() {
  Drain();
  if (behind_) {
    {
      std::lock_guard<std::mutex> lock(behind_->mutex);
      behind_->stopping = true;
    }
    behind_->changed.notify_all();
    behind_->thread.join();
    behind_.reset();
  }
  const int result = std::fclose(file_);
  file_ = nullptr;
  if (result != 0) Fail();
}

}  // namespace fdtest
