// File services beside opening on Windows: the exclusive create of lock files, deletion and the
// plain-file test. Names carry no letter case here, so the file system itself counts every case
// variant of a lock name as taken.
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/win32_error.h"

// <windows.h> names its own DeleteFile as a macro.
#undef DeleteFile

#include "platform/platform.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The position where the last component of a host path starts.
std::size_t LastComponent(const std::string& host) {
  std::size_t start = host.size();
  while (start > 0 && !IsSeparator(host[start - 1]) && host[start - 1] != ':') --start;
  return start;
}

void UpperCaseFrom(std::string& text, std::size_t start) {
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
}

int Fail(int error) {
  errno = error;
  return error;
}

int FailWithLastError() { return Fail(detail::ErrnoFromWin32(GetLastError())); }

}  // namespace

int CreateExclusive(const char* dosPath, std::string* created) {
  std::string host;
  if (int error = ResolvePath(dosPath, host)) return error;
  const std::size_t start = LastComponent(host);
  const std::string name = host.substr(start);
  if (name.empty() || name == "." || name == "..") return Fail(EINVAL);
  UpperCaseFrom(host, start);
  // CREATE_NEW is atomic: of two processes creating one name, one gets ERROR_FILE_EXISTS.
  const HANDLE file = CreateFileA(host.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    if (created != nullptr) *created = host;
    return 0;
  }
  const DWORD code = GetLastError();
  // A directory of that name takes it too; Windows refuses that create as access denied.
  if (code == ERROR_ACCESS_DENIED && GetFileAttributesA(host.c_str()) != INVALID_FILE_ATTRIBUTES)
    return Fail(EEXIST);
  return Fail(detail::ErrnoFromWin32(code));
}

int DeleteFile(const char* dosPath) {
  std::string host;
  if (int error = ResolvePath(dosPath, host)) return error;
  const DWORD attributes = GetFileAttributesA(host.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Fail(EISDIR);  // deletes files, never directories
  return DeleteFileA(host.c_str()) ? 0 : FailWithLastError();
}

bool IsPlainFile(const char* dosPath) {
  std::string host;
  if (ResolvePath(dosPath, host) != 0) return false;
  const DWORD attributes = GetFileAttributesA(host.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

int FirstPlainFile(const std::vector<std::string>& dosPaths) {
  // The system's names have no letter case: each is one look at the disk.
  for (std::size_t i = 0; i < dosPaths.size(); ++i) {
    if (IsPlainFile(dosPaths[i].c_str())) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace platform
