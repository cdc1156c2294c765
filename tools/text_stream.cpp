// The lists' texts read piece by piece: see text_stream.h.
#include "tools/text_stream.h"

#include <kestrel/platform/text_conversion.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "tools/compile.h"

namespace fdc {
namespace {

constexpr std::size_t kPiece = 64 * 1024;

// Eight bytes as a little-endian number, whatever the host's order.
std::uint64_t Word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

bool IsLineEndOrMark(char c) { return c == '\r' || c == '\n' || c == '\x1a'; }

// The first CR, LF or end-of-file mark in text[from, to), or to. Eight bytes at a time while
// none of them is below 0x1B (a test that is exact for the presence of such a byte), which
// holds for most of a list's text.
std::size_t FindLineEndOrMark(const char* text, std::size_t from, std::size_t to) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  for (;;) {
    for (; to - from >= 8; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + from, 8);
      if (((word - kOnes * 0x1B) & ~word & kHigh) != 0) break;
    }
    const std::size_t stop = std::min(to, from + 8);
    for (; from < stop; ++from) {
      if (IsLineEndOrMark(text[from])) return from;
    }
    if (from == to) return to;
  }
}

}  // namespace

FileBytes::FileBytes(const std::string& path) : path_(path), file_(nullptr) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) Fail("it is a directory, not a file");
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) Fail(errno);
  // The file is read twice: one that cannot be read again from its start (a pipe, /dev/stdin,
  // <(zcat NODELIST.Z)) is copied first into a temporary file, which can.
  long end = -1;
  if (std::fseek(file_, 0, SEEK_END) != 0 || (end = std::ftell(file_)) < 0 ||
      std::fseek(file_, 0, SEEK_SET) != 0) {
    Spool();
  } else {
    length_ = static_cast<std::uint64_t>(end);
  }
}

FileBytes::~FileBytes() {
  if (file_ != nullptr) std::fclose(file_);
}

void FileBytes::Spool() {
  std::clearerr(file_);
  errno = 0;
  std::FILE* copy = std::tmpfile();  // deleted when it is closed
  if (copy == nullptr) Fail(errno);
  std::vector<char> piece(kPiece);
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), file_);
    if (got < piece.size() && std::ferror(file_)) {
      const int error = errno;
      std::fclose(copy);
      Fail(error);
    }
    if (got > 0 && std::fwrite(piece.data(), 1, got, copy) != got) {
      const int error = errno;
      std::fclose(copy);
      Fail(error);
    }
    length_ += got;
    if (got < piece.size()) break;
  }
  std::fclose(file_);
  file_ = copy;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) Fail(errno);
}

void FileBytes::Fail(int error) const { Fail(platform::ErrorText(error != 0 ? error : EIO)); }

void FileBytes::Fail(const std::string& reason) const {
  throw CompileError(path_ + ": cannot be read: " + reason);
}

std::size_t FileBytes::Read(char* data, std::size_t size) {
  const std::size_t got = std::fread(data, 1, size, file_);
  if (got < size && std::ferror(file_)) Fail(errno);
  size_ += got;
  if (!digesting_) return got;
  const char* p = data;
  std::size_t n = got;
  while (n > 0 && pendingBytes_ != 0) {
    pending_ |= std::uint64_t{static_cast<unsigned char>(*p++)} << (8 * pendingBytes_);
    --n;
    if (++pendingBytes_ == 8) {
      AddWord(pending_);
      pending_ = 0;
      pendingBytes_ = 0;
    }
  }
  for (; n >= 8; n -= 8, p += 8) AddWord(Word(p));
  for (; n > 0; --n) {
    pending_ |= std::uint64_t{static_cast<unsigned char>(*p++)} << (8 * pendingBytes_);
    ++pendingBytes_;
  }
  return got;
}

void FileBytes::Rewind() {
  if (std::fseek(file_, 0, SEEK_SET) != 0) Fail(errno);
  std::clearerr(file_);
  size_ = 0;
  sum_ = 0;
  sumOfSums_ = 0;
  pending_ = 0;
  pendingBytes_ = 0;
}

void FileBytes::AddWord(std::uint64_t word) {
  sum_ += word;
  sumOfSums_ += sum_;
}

std::uint64_t FileBytes::Digest() const {
  // The sums of the words and of the running sums (wrapping): a changed word changes the first
  // and a moved one the second; the unfinished word and the size close the digest.
  std::uint64_t sum = sum_ + pending_;
  std::uint64_t sumOfSums = sumOfSums_ + sum;
  return (sumOfSums * 0x9E3779B97F4A7C15u) ^ sum ^ (size_ << 1);
}

TextLines::TextLines(ByteSource& source, bool dropByteOrderMark)
    : source_(source), buffer_(kPiece) {
  if (dropByteOrderMark) DropByteOrderMark();
}

void TextLines::DropByteOrderMark() {
  while (end_ < 3 && Fill()) {
  }
  if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
    begin_ = 3;
    taken_ -= 3;
  }
  // The text starts after the mark: its offsets count from there.
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
            buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
  end_ -= begin_;
  begin_ = 0;
}

bool TextLines::Fill() {
  if (sourceDone_) return false;
  if (begin_ > 0) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    base_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  // A line longer than the buffer makes it grow: a line is always taken whole.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  if (got == 0) sourceDone_ = true;
  end_ += got;
  taken_ += got;
  return got > 0;
}

bool TextLines::Next(TextLine& line) {
  if (linesDone_) return false;
  std::size_t scan = begin_;
  for (;;) {
    scan = FindLineEndOrMark(buffer_.data(), scan, end_);
    // A CR at the end of what is read may be the first half of CR LF.
    const bool whole = scan < end_ && (buffer_[scan] != '\r' || scan + 1 < end_);
    if (whole) break;
    const std::size_t scanned = scan - begin_;
    const bool more = Fill();
    scan = begin_ + scanned;
    if (!more) break;
  }
  if (scan == end_ && begin_ == end_) {  // the end of the text, after the last line end
    linesDone_ = true;
    return false;
  }
  std::size_t next = scan;
  if (scan < end_ && buffer_[scan] == '\x1a') {
    marked_ = true;
    markOffset_ = base_ + scan;
    linesDone_ = true;
    if (scan == begin_) return false;
  } else {
    if (next < end_ && buffer_[next] == '\r') ++next;
    if (next < end_ && buffer_[next] == '\n') ++next;
  }
  line.number = ++number_;
  line.text = std::string_view(buffer_.data() + begin_, scan - begin_);
  line.end = std::string_view(buffer_.data() + scan, next - scan);
  line.offset = base_ + begin_;
  line.endsAtMark = marked_;
  begin_ = next;
  return true;
}

std::size_t TextLines::ReadRest(char* data, std::size_t size) {
  if (begin_ == end_) {
    if (sourceDone_) return 0;
    base_ += end_;
    begin_ = end_ = 0;
    const std::size_t got = source_.Read(data, size);
    if (got == 0) sourceDone_ = true;
    taken_ += got;
    base_ += got;
    return got;
  }
  const std::size_t n = std::min(size, end_ - begin_);
  std::memcpy(data, buffer_.data() + begin_, n);
  begin_ += n;
  return n;
}

Utf8Bytes::Utf8Bytes(ByteSource& utf8, const std::string& path, int codePage)
    : lines_(utf8, true), path_(path), codePage_(codePage) {}

std::size_t Utf8Bytes::Read(char* data, std::size_t size) {
  while (pendingAt_ == pending_.size() && !linesDone_) {
    TextLine line;
    if (!lines_.Next(line)) {
      linesDone_ = true;
      break;
    }
    if (!platform::Utf8ToCodePage(codePage_, line.text, pending_)) {
      throw CompileError(path_ + ":" + std::to_string(line.number) +
                         ": holds a character that code page " + std::to_string(codePage_) +
                         " does not have (or is not UTF-8)");
    }
    pending_.append(line.end);
    pendingAt_ = 0;
  }
  if (pendingAt_ < pending_.size()) {
    const std::size_t n = std::min(size, pending_.size() - pendingAt_);
    std::memcpy(data, pending_.data() + pendingAt_, n);
    pendingAt_ += n;
    return n;
  }
  // After the last line: the mark and what follows it, unconverted.
  return lines_.ReadRest(data, size);
}

}  // namespace fdc
