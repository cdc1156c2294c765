// Lines of the export built without a formatter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// One line of text built without a formatter, for the lines the export writes once per point or
// system: texts, texts right-aligned as "%20s" aligns them, 16-bit numbers as "%u" writes them.
// It holds 384 characters; the export's lines (four 79-character fields, five numbers and a few
// words) stay well within that, and whatever would go past the end is left out.
class LineText {
 public:
  void Text(const char* text) { Text(text, std::strlen(text)); }
  // The first length characters of text.
  void Text(const char* text, std::size_t length) {
    if (length > Room()) length = Room();
    std::memcpy(end_, text, length);
    end_ += length;
  }
  void Text(const LineText& other) { Text(other.text_, other.size()); }
  // The text right-aligned in width characters, as "%20s" gives it (a longer text is not cut).
  void RightAligned(const char* text, std::size_t width) {
    RightAligned(text, std::strlen(text), width);
  }
  void RightAligned(const char* text, std::size_t length, std::size_t width) {
    if (length < width) Repeat(' ', width - length);
    Text(text, length);
  }
  void Number(std::uint16_t value) {
    char digits[8];
    char* first = digits + sizeof digits;
    do {
      *--first = static_cast<char>('0' + value % 10);
      value = static_cast<std::uint16_t>(value / 10);
    } while (value != 0);
    Text(first, static_cast<std::size_t>(digits + sizeof digits - first));
  }
  void Repeat(char c, std::size_t count) {
    if (count > Room()) count = Room();
    std::memset(end_, c, count);
    end_ += count;
  }
  void Char(char c) {
    if (Room() > 0) *end_++ = c;
  }
  std::size_t size() const { return static_cast<std::size_t>(end_ - text_); }
  void WriteTo(std::FILE* stream) const { std::fwrite(text_, 1, size(), stream); }

 private:
  std::size_t Room() const { return static_cast<std::size_t>(text_ + sizeof text_ - end_); }

  char text_[384];
  char* end_ = text_;
};
