// Reading the line of a text record (raw nodelist, FDNET.PVT, FDPOINT.PVT).
#pragma once

#include <cstddef>
#include <cstdint>

#include "nodelist/nodelist.h"

namespace fdn {

// Reads up to size bytes (size >= 1) from the file's position into area and makes them one line:
// NUL-terminated within size bytes (a full read gives up its last byte), cut at the first CR,
// then at the first LF. Returns the number of bytes the file gave, 0 at or past its end.
std::size_t ReadTextLine(FDNFile& file, char* area, std::size_t size);

// The same from offset, through the file's block buffer.
std::size_t ReadTextLineAt(FDNFile& file, std::uint64_t offset, char* area, std::size_t size);

// One comma-separated field of a line: where it starts, its length, and whether a comma ends it
// (the last field of a line ends at the line's end).
struct TextField {
  const char* start;
  std::size_t length;
  bool endsAtComma;
};

// Fields 0 to count - 1 of text, as FrontDoorNode::FieldStart finds their starts, in one pass
// over the line; a field past the line's last is empty and starts at the line's end.
void SplitFields(const char* text, TextField* fields, int count);

// FrontDoorNode::CopyField of the field: at most capacity characters and a NUL, underscores
// made blanks, except in the last field of a line.
void CopyTextField(const TextField& field, char* destination, std::size_t capacity);

// The same of the field that starts at start.
void CopyFieldAt(const char* start, char* destination, std::size_t capacity);

}  // namespace fdn
