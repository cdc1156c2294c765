// Putting files in place on Windows: the file is flushed to the disk and moved over the old one
// with MoveFileEx, written through.
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "platform/put_in_place.h"
#include "platform/win32_error.h"

namespace platform {
namespace {

int Fail(int error) {
  errno = error;
  return error;
}

// Call this straight after the failing Win32 call, since a later call may replace the thread's
// last error.
int LastError() { return Fail(detail::ErrnoFromWin32(GetLastError())); }

}  // namespace

int SyncFile(const char* path) {
  std::string host;
  if (int error = ResolvePath(path, host)) return Fail(error);
  // FlushFileBuffers needs a handle with write access, though nothing is written here. Sharing
  // only reads makes the open fail while another handle has the file open for writing.
  const HANDLE file = CreateFileA(host.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  const bool flushed = FlushFileBuffers(file) != 0;
  // Taken before CloseHandle, which could overwrite the code; it means something only when the
  // flush failed.
  const DWORD flushError = GetLastError();
  CloseHandle(file);
  if (!flushed) return Fail(detail::ErrnoFromWin32(flushError));
  return 0;
}

int RenameInPlace(const char* from, const char* to) {
  std::string source;
  std::string target;
  if (int error = ResolvePath(from, source)) return Fail(error);
  if (int error = ResolvePath(to, target)) return Fail(error);
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than turning into a copy
  // that readers could see half done.
  if (!MoveFileExA(source.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  return 0;
}

void StartWriteBack(std::FILE*) {}

int SyncDirectory(const char*) { return 0; }

}  // namespace platform
