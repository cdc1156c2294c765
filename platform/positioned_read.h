// Positioned reads: bytes at a given offset of an open stream's file, read with one system call
// that neither uses nor moves the stream's buffer and file position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// Reads up to size bytes at offset of the file under stream into buffer. Returns the number of
// bytes read (fewer than size only at the end of the file; 0 at or past it), or -1 with errno
// set when the read failed (EINVAL for an offset the system cannot address, EBADF without a
// file). Stream reads through the C library are not affected, and they do not affect it.
std::int64_t ReadAt(std::FILE* stream, std::uint64_t offset, void* buffer, std::size_t size);

}  // namespace platform
