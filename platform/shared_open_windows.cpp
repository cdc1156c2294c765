// Streams opened with a DOS sharing mode on Windows, where the modes are the system's own: the C
// run time's _sopen_s with _SH_DENYWR or _SH_DENYNO. They bind every program on the machine,
// FrontDoor's tasks included. A writing open that is refused by the sharing empties nothing,
// because the system checks the sharing before it truncates.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

struct OpenMode {
  int flags = 0;
  const char* streamMode = nullptr;  // the mode for the stream over the descriptor
};

// Parses "r", "w" or "a", then any of "b", "t" and "+"; false for anything else. As with fopen
// on Windows, a mode without "b" is a text mode (CR LF line ends, Ctrl-Z ends the text).
bool ParseMode(const char* mode, OpenMode& parsed) {
  if (mode == nullptr || *mode == '\0') return false;
  bool update = false;
  bool binary = false;
  for (const char* p = mode + 1; *p != '\0'; ++p) {
    if (*p == '+')
      update = true;
    else if (*p == 'b')
      binary = true;
    else if (*p != 't')
      return false;
  }
  const int translation = binary ? _O_BINARY : _O_TEXT;
  const int access = update ? _O_RDWR : _O_WRONLY;
  switch (*mode) {
    case 'r':
      parsed = {(update ? _O_RDWR : _O_RDONLY) | translation,
                update ? (binary ? "r+b" : "r+t") : (binary ? "rb" : "rt")};
      return true;
    case 'w':
      parsed = {access | _O_CREAT | _O_TRUNC | translation,
                update ? (binary ? "w+b" : "w+t") : (binary ? "wb" : "wt")};
      return true;
    case 'a':
      parsed = {access | _O_CREAT | _O_APPEND | translation,
                update ? (binary ? "a+b" : "a+t") : (binary ? "ab" : "at")};
      return true;
    default:
      return false;
  }
}

// A directory is no file to open, as under DOS.
bool IsDirectory(const std::string& host) {
  const DWORD attributes = GetFileAttributesA(host.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::FILE* Fail(int fd, int error) {
  if (fd >= 0) _close(fd);
  errno = error;
  return nullptr;
}

}  // namespace

std::FILE* OpenShared(const char* dosPath, const char* mode, Share share) {
  OpenMode parsed;
  if (!ParseMode(mode, parsed)) return Fail(-1, EINVAL);
  std::string host;
  if (int error = ResolvePath(dosPath, host)) return Fail(-1, error);
  if (IsDirectory(host)) return Fail(-1, EISDIR);
  const int sharing = share == Share::DenyWrite ? _SH_DENYWR : _SH_DENYNO;
  int fd = -1;
  if (int error =
          _sopen_s(&fd, host.c_str(), parsed.flags | _O_NOINHERIT, sharing, _S_IREAD | _S_IWRITE))
    return Fail(-1, error);
  std::FILE* stream = _fdopen(fd, parsed.streamMode);
  if (stream == nullptr) return Fail(fd, errno);
  return stream;
}

std::FILE* OpenShared(const char* dosPath, const char* mode, Share share, FileIdentity& opened) {
  std::FILE* stream = OpenShared(dosPath, mode, share);
  opened = IdentityOf(stream);
  return stream;
}

}  // namespace platform
