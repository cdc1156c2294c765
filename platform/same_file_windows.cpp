// Whether a path names the file a stream is open on, on Windows: the same volume and file index.
#include <io.h>
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

bool Identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
}

}  // namespace

bool IsSameFile(std::FILE* stream, const char* dosPath) {
  if (stream == nullptr) return false;
  std::string host;
  if (ResolvePath(dosPath, host) != 0) return false;
  const intptr_t osHandle = _get_osfhandle(_fileno(stream));
  BY_HANDLE_FILE_INFORMATION open{};
  if (osHandle == -1 || !Identify(reinterpret_cast<HANDLE>(osHandle), open)) return false;
  // No access asked for: only the file's identity is read, so no sharing mode stands in the way.
  const HANDLE named =
      CreateFileA(host.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION other{};
  const bool known = Identify(named, other);
  if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
  return known && open.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         open.nFileIndexHigh == other.nFileIndexHigh && open.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace platform
