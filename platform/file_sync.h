// Making a written file durable: its stream's buffer handed to the system and the system's copy
// written to the device, before the file is closed or put in place.
#pragma once

#include <cstdio>

namespace platform {

// Flushes stream and waits until the file's data have reached its device. A file that cannot be
// synced by its nature (a pipe, a character device) counts as synced once flushed. Returns 0, or
// the error number of the failed step (errno is set to it as well).
int FlushAndSync(std::FILE* stream);

}  // namespace platform
