// The size of the file under an open stream, asked of the file itself, so that the stream's
// position and read buffer stay as they are.
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {

// Fills size with the size in bytes of the file that stream reads. Returns 0, or an error number
// (EBADF without a file).
int StreamSize(std::FILE* stream, std::uint64_t& size);

}  // namespace platform
