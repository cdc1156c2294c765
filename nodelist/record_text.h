// Reading the line of a text record (raw nodelist, FDNET.PVT, FDPOINT.PVT).
#pragma once

#include <cstddef>
#include <cstdint>

#include <kestrel/nodelist/nodelist.h>

namespace fdn {

// Reads up to size bytes (size >= 1) from the file's position into area and makes them one line:
// NUL-terminated within size bytes (a full read gives up its last byte), cut at the first CR,
// then at the first LF. Returns the number of bytes the file gave, 0 at or past its end.
std::size_t ReadTextLine(FDNFile& file, char* area, std::size_t size);

// The same from offset, through the file's block buffer.
std::size_t ReadTextLineAt(FDNFile& file, std::uint64_t offset, char* area, std::size_t size);

// FrontDoorNode::CopyField of the field that starts at text (at most capacity characters and a
// NUL, underscores made blanks except in the last field of a line), and the start of the next
// field: past the comma that ends this one, or the line's end, where every further field is
// empty. Taking the fields one after the other reads the line once.
const char* TakeField(const char* text, char* destination, std::size_t capacity);

// The FrontDoorNode::dataFiles slot of a record reference's file kind, or -1 for a kind that names
// no file.
int SlotOfRef(FDNRecordRef ref);

}  // namespace fdn
