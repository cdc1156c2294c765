// The lists' texts read piece by piece, so that a compile holds a buffer of them, never a whole
// list.
//
// A ByteSource hands out a text's bytes in order: FileBytes those of a file, with a digest of
// them that tells a second reading whether it saw the same bytes; Utf8Bytes those of a UTF-8
// text in a DOS code page. TextLines splits a source into lines as the lists are read: lines end
// in CR LF, LF or CR, and the end-of-file mark (Ctrl-Z) ends the text; what follows the mark is
// read apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fdc {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into data; 0 at the end of the text.
  virtual std::size_t Read(char* data, std::size_t size) = 0;
};

// The bytes of a file, from its start. A file that cannot be read again from its start (a pipe)
// is copied into a temporary file first. Failures to open or read throw CompileError
// "PATH: cannot be read: REASON", the reason being the system's text or "it is a directory, not
// a file".
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(const std::string& path);
  ~FileBytes() override;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::size_t Read(char* data, std::size_t size) override;
  // The bytes read from now on are not summed, for a file that is read once: Digest is then
  // meaningless.
  void StopDigest() { digesting_ = false; }
  // Back to the start of the file, for another reading; the digest starts again.
  void Rewind();
  // The bytes read since the start, and a digest of them.
  std::uint64_t Size() const { return size_; }
  // The size of the file when it was opened (of the copy, for a pipe).
  std::uint64_t Length() const { return length_; }
  std::uint64_t Digest() const;

 private:
  void Spool();
  [[noreturn]] void Fail(int error) const;
  [[noreturn]] void Fail(const std::string& reason) const;
  void AddWord(std::uint64_t word);

  std::string path_;
  std::FILE* file_;
  std::uint64_t size_ = 0;
  std::uint64_t length_ = 0;
  std::uint64_t sum_ = 0;  // of the 8-byte words read, and of its values after each word
  std::uint64_t sumOfSums_ = 0;
  std::uint64_t pending_ = 0;  // the bytes of an unfinished 8-byte word of the digest
  int pendingBytes_ = 0;
  bool digesting_ = true;
};

// One line of a text.
struct TextLine {
  int number = 0;            // from 1, counting empty lines
  std::string_view text;     // without its line end: valid until the next line is read
  std::string_view end;      // its line end: CR LF, LF, CR, or empty at the end or the mark
  std::uint64_t offset = 0;  // the offset of its first character in the text
  bool endsAtMark = false;   // the end-of-file mark follows it directly
};

class TextLines {
 public:
  // dropByteOrderMark: a UTF-8 byte-order mark at the start is not a part of the text.
  explicit TextLines(ByteSource& source, bool dropByteOrderMark = false);

  // The next line before the end-of-file mark; false at the end of the text or at the mark.
  bool Next(TextLine& line);
  // After Next gave false: whether the text holds the mark, and its offset.
  bool Marked() const { return marked_; }
  std::uint64_t MarkOffset() const { return markOffset_; }
  // After Next gave false: up to size bytes of the rest of the text, from the mark on; 0 at the
  // end. Marked or not, reading the rest reaches the text's end.
  std::size_t ReadRest(char* data, std::size_t size);
  // The bytes of the text read from the source so far: its size, once it is read to the end.
  std::uint64_t Size() const { return taken_; }

 private:
  // Reads more of the source behind the bytes not taken yet; false at the end of the source.
  bool Fill();
  void DropByteOrderMark();

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // buffer_[begin_, end_) are read and not taken yet
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;  // the text offset of buffer_[0]
  std::uint64_t taken_ = 0;
  bool sourceDone_ = false;
  bool linesDone_ = false;
  bool marked_ = false;
  std::uint64_t markOffset_ = 0;
  int number_ = 0;
};

// A UTF-8 text in a DOS code page, line by line, with its line ends, its end-of-file mark and
// what follows the mark as they are; a leading byte-order mark is dropped. A line the code page
// cannot hold throws CompileError "PATH:LINE: holds a character that code page CP does not have
// (or is not UTF-8)".
class Utf8Bytes : public ByteSource {
 public:
  Utf8Bytes(ByteSource& utf8, const std::string& path, int codePage);
  std::size_t Read(char* data, std::size_t size) override;

 private:
  TextLines lines_;
  std::string path_;
  int codePage_;
  std::string pending_;  // converted bytes not handed out yet, from pendingAt_
  std::size_t pendingAt_ = 0;
  bool linesDone_ = false;
};

}  // namespace fdc
