// A file written piece by piece, a large one behind the caller: see nodelist_writer.h.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/put_in_place.h"
#include "writer/nodelist_writer.h"

namespace fdtest {
namespace {

constexpr std::size_t kPiece = 128 * 1024;
constexpr std::size_t kPiecesQueued = 2;  // besides the one being filled
constexpr std::size_t kWriteBackStep = 1024 * 1024;

}  // namespace

// Where the bytes go, in order: into the file, or, while each byte so far is the kept file's,
// only into a comparison with it.
struct OutputFile::Sink {
  std::string path;
  std::string keptPath;
  std::FILE* file = nullptr;
  std::FILE* kept = nullptr;  // compared with while not null
  std::uint64_t matched = 0;  // the bytes found the kept file's, not written
  std::vector<char> compared;
  std::string failure;  // the first failure's text; empty: none

  ~Sink() {
    if (kept != nullptr) std::fclose(kept);
    if (file != nullptr) std::fclose(file);
  }

  bool Failed(const std::string& text) {
    if (failure.empty()) failure = text;
    return false;
  }

  // Puts size bytes after those put before; false on a failure.
  bool Put(const char* data, std::size_t size) {
    if (kept != nullptr) {
      if (compared.size() < size) compared.resize(size);
      if (std::fread(compared.data(), 1, size, kept) == size &&
          std::memcmp(compared.data(), data, size) == 0) {
        matched += size;
        return true;
      }
      if (!EndComparison()) return false;
    }
    return std::fwrite(data, 1, size, file) == size || Failed("cannot write " + path);
  }

  // Ends the comparison: the bytes found the kept file's are copied from it into the file.
  bool EndComparison() {
    std::FILE* from = std::exchange(kept, nullptr);
    bool ok = std::fseek(from, 0, SEEK_SET) == 0 || Failed("cannot read " + keptPath);
    for (std::uint64_t left = matched; ok && left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
      if (compared.size() < n) compared.resize(n);
      ok = (std::fread(compared.data(), 1, n, from) == n || Failed("cannot read " + keptPath)) &&
           (std::fwrite(compared.data(), 1, n, file) == n || Failed("cannot write " + path));
      left -= n;
    }
    std::fclose(from);
    matched = 0;
    return ok;
  }

  // After the last byte: every byte was the kept file's, and the kept file ends there.
  bool EndsAsKept() const {
    return kept != nullptr && std::fgetc(kept) == EOF && std::ferror(kept) == 0;
  }
};

// The thread that puts the full pieces in order, and what it shares with the caller.
struct OutputFile::Behind {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<char>> queue;   // full pieces, oldest first
  std::vector<std::vector<char>> spare;  // pieces put, to be filled again
  bool writing = false;                  // a piece taken from the queue is being put
  bool failed = false;
  bool stopping = false;
  std::thread thread;

  void Work(Sink& sink) {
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
      bool ok = skip || sink.Put(piece.data(), piece.size());
      if (sink.kept == nullptr) unsent += piece.size();
      if (ok && !skip && unsent >= kWriteBackStep) {
        ok = std::fflush(sink.file) == 0 || sink.Failed("cannot write " + sink.path);
        platform::StartWriteBack(sink.file);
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

OutputFile::OutputFile(const std::string& path, const std::string& kept)
    : sink_(std::make_unique<Sink>()) {
  sink_->path = path;
  sink_->file = std::fopen(path.c_str(), "wb");
  if (sink_->file == nullptr) throw std::runtime_error("cannot create " + path);
  // Pieces are written whole, and compared whole: stdio holds no copy of them.
  std::setvbuf(sink_->file, nullptr, _IONBF, 0);
  if (!kept.empty()) {
    sink_->keptPath = kept;
    sink_->kept = std::fopen(kept.c_str(), "rb");
    if (sink_->kept != nullptr) std::setvbuf(sink_->kept, nullptr, _IONBF, 0);
  }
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
}

void OutputFile::Fail() const {
  throw std::runtime_error(sink_->failure.empty() ? "cannot write " + sink_->path : sink_->failure);
}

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
    behind_->thread = std::thread([this] { behind_->Work(*sink_); });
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

// Puts every byte given so far: the thread's queue, then the piece being filled.
void OutputFile::Drain() {
  if (behind_) {
    std::unique_lock<std::mutex> lock(behind_->mutex);
    behind_->changed.wait(
        lock, [this] { return behind_->failed || (behind_->queue.empty() && !behind_->writing); });
    if (behind_->failed) Fail();
  }
  if (!piece_.empty() && !sink_->Put(piece_.data(), piece_.size())) Fail();
  piece_.clear();
}

void OutputFile::Seek(std::uint64_t offset) {
  Drain();
  if (sink_->kept != nullptr) {
    if (offset == sink_->matched) return;  // where the comparison is: it goes on
    if (!sink_->EndComparison()) Fail();
  }
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
      std::fseek(sink_->file, static_cast<long>(offset), SEEK_SET) != 0) {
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
  if (sink_->kept != nullptr) {
    // The same bytes as the kept file: the new file goes, unless it cannot, when it is written.
    if (sink_->EndsAsKept() && std::fclose(std::exchange(sink_->file, nullptr)) == 0 &&
        std::remove(sink_->path.c_str()) == 0) {
      same_ = true;
      return;
    }
    if (sink_->file == nullptr) {
      sink_->file = std::fopen(sink_->path.c_str(), "wb");
      if (sink_->file == nullptr) Fail();
    }
    if (!sink_->EndComparison()) Fail();
  }
  const int result = std::fclose(std::exchange(sink_->file, nullptr));
  if (result != 0) Fail();
}

}  // namespace fdtest
