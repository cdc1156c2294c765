// Text records of the raw nodelist and the private lists: one line read from the record's
// offset, cut into comma-separated fields with no quoting.
//
// A capacity counts characters: the destination of CopyField holds capacity + 1 bytes, the last
// for the NUL. In every field but the last of a line an underscore stands for a blank.
#include "nodelist/record_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Makes the got bytes read into area one line (see ReadTextLine).
std::size_t EndLine(char* area, std::size_t size, std::size_t got) {
  if (got > size) got = size;
  // Only the bytes read belong to the line; a full read keeps its last byte for the NUL.
  area[got < size ? got : size - 1] = 0;
  area[std::strcspn(area, "\r\n")] = 0;  // cut at the first CR, then at the first LF
  return got;
}

}  // namespace

std::size_t fdn::ReadTextLine(FDNFile& file, char* area, std::size_t size) {
  return EndLine(area, size, file.ReadSome(area, size));
}

// The line is cut out of the block buffer where it lies there, so that only its own bytes are
// copied: those before the first CR, LF or NUL, at most size - 1.
std::size_t fdn::ReadTextLineAt(FDNFile& file, std::uint64_t offset, char* area, std::size_t size) {
  const std::uint8_t* data = nullptr;
  std::size_t count = 0;
  const int viewed = file.ViewBufferedAt(offset, size, data, count);
  if (viewed == 0) return EndLine(area, size, file.ReadBufferedAt(offset, area, size));
  if (viewed < 0) count = 0;
  const std::size_t limit = std::min(count, size - 1);
  std::size_t length = 0;
  while (length < limit && data[length] != '\r' && data[length] != '\n' && data[length] != 0) {
    ++length;
  }
  if (length > 0) std::memcpy(area, data, length);
  area[length] = 0;
  return count;
}

char* FrontDoorNode::ReadLine(FDNFile& file, char* area, std::size_t size) {
  if (size == 0) return area;
  fdn::ReadTextLine(file, area, size);
  return area;
}

const char* FrontDoorNode::FieldStart(const char* text, int n) {
  for (int i = 0; i < n; ++i) {
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr) return text + std::strlen(text);
    text = comma + 1;
  }
  return text;
}

void FrontDoorNode::CopyField(const char* text, int n, char* destination, std::size_t capacity) {
  fdn::TakeField(FieldStart(text, n), destination, capacity);
}

const char* fdn::TakeField(const char* text, char* destination, std::size_t capacity) {
  // Copied with blanks for underscores as it goes; the last field of a line, which keeps its
  // underscores, is copied again as it stands.
  std::size_t length = 0;
  const char* end = text;
  for (; *end != '\0' && *end != ','; ++end) {
    if (length < capacity) destination[length++] = *end == '_' ? ' ' : *end;
  }
  destination[length] = 0;
  if (*end == ',') return end + 1;
  std::memcpy(destination, text, length);
  return end;
}
