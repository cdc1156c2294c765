// The default code page on POSIX systems: the host has no DOS code page, so the one DOS
// shipped with in most places.
#include "platform/host_system.h"

namespace platform::detail {

int DefaultCodePage() { return 437; }

}  // namespace platform::detail
