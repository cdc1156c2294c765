// Text records of the raw nodelist and the private lists: one line read from the record's
// offset, cut into comma-separated fields with no quoting.
//
// A capacity counts characters: the destination of CopyField holds capacity + 1 bytes, the last
// for the NUL. In every field but the last of a line an underscore stands for a blank.
#include "nodelist/record_text.h"

#include <cstring>

namespace {

// Makes the got bytes read into area one line (see ReadTextLine).
std::size_t EndLine(char* area, std::size_t size, std::size_t got) {
  if (got > size) got = size;
  // Only the bytes read belong to the line; a full read keeps its last byte for the NUL.
  area[got < size ? got : size - 1] = 0;
  area[std::strcspn(area, "\r")] = 0;
  area[std::strcspn(area, "\n")] = 0;
  return got;
}

}  // namespace

std::size_t fdn::ReadTextLine(FDNFile& file, char* area, std::size_t size) {
  return EndLine(area, size, file.ReadSome(area, size));
}

std::size_t fdn::ReadTextLineAt(FDNFile& file, std::uint64_t offset, char* area, std::size_t size) {
  return EndLine(area, size, file.ReadBufferedAt(offset, area, size));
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
  fdn::CopyFieldAt(FieldStart(text, n), destination, capacity);
}

void fdn::FieldStarts(const char* text, const char** starts, int count) {
  for (int i = 0; i < count; ++i) {
    starts[i] = text;
    const char* comma = std::strchr(text, ',');
    text = comma != nullptr ? comma + 1 : text + std::strlen(text);
  }
}

void fdn::CopyFieldAt(const char* start, char* destination, std::size_t capacity) {
  const char* comma = std::strchr(start, ',');
  std::size_t length = comma ? static_cast<std::size_t>(comma - start) : std::strlen(start);
  if (length > capacity) length = capacity;
  std::memcpy(destination, start, length);
  destination[length] = 0;
  if (comma == nullptr) return;  // the last field of a line keeps its underscores
  for (std::size_t i = 0; i < length; ++i) {
    if (destination[i] == '_') destination[i] = ' ';
  }
}
