// System error codes as C run time error numbers.
#include <windows.h>

#include <cerrno>

#include "platform/win32_error.h"

namespace platform::detail {

// Sorts a system error code into a small set of errno values with one stateless switch, so several
// codes share a result and the original code cannot be recovered from it.
int ErrnoFromWin32(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    // A file that another process holds open or locked thus reads the same as one whose
    // permissions deny access.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    // Windows gives this code for a pipe that is being closed.
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      // Zero (ERROR_SUCCESS) also lands here, so the result is never 0.
      return EIO;
  }
}

}  // namespace platform::detail
