// Internal to the Windows platform layer: the error numbers of the C run time for the system's
// error codes, so that Windows failures read like every other failure of the layer.
#pragma once

namespace platform::detail {

// The errno value for a GetLastError() code; EIO for codes without a closer meaning.
int ErrnoFromWin32(unsigned long code);

}  // namespace platform::detail
