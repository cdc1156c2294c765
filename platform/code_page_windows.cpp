// The default code page on Windows: the console's code page, the one DOS programs in it use
// (the OEM code page unless chcp changed it); the system's OEM code page when the process has no
// console.
#include <windows.h>

#include "platform/host_system.h"

namespace platform::detail {

int DefaultCodePage() {
  const UINT console = GetConsoleCP();
  return static_cast<int>(console != 0 ? console : GetOEMCP());
}

}  // namespace platform::detail
