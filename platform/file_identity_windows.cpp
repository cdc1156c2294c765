// File identities on Windows: the volume serial number and file index, size and last write time
// that GetFileInformationByHandle gives.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/file_identity.h"
#include "platform/platform.h"
#include "platform/win32_error.h"

namespace platform {
namespace {

FileIdentity FromHandle(HANDLE file) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info{};
  if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info)) {
    identity.error = EIO;
    return identity;
  }
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) |
                                            info.nFileSizeLow);
  identity.modified = static_cast<std::int64_t>(
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return identity;
}

}  // namespace

FileIdentity IdentityOf(std::FILE* stream) {
  if (stream == nullptr) return FileIdentity{EBADF};
  const intptr_t handle = _get_osfhandle(_fileno(stream));
  if (handle == -1) return FileIdentity{EBADF};
  return FromHandle(reinterpret_cast<HANDLE>(handle));
}

FileIdentity IdentityOf(const char* dosPath) {
  std::string host;
  if (const int error = ResolvePath(dosPath, host); error != 0) return FileIdentity{error};
  // No access asked for: only the file's identity is read, so no sharing mode stands in the way.
  const HANDLE file =
      CreateFileA(host.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileIdentity{detail::ErrnoFromWin32(GetLastError())};
  const FileIdentity identity = FromHandle(file);
  CloseHandle(file);
  return identity;
}

}  // namespace platform
