// DOS paths on Windows are native paths: drive letters, both separators and letter case are the
// file system's own. A drive letter is mapped only when its KESTREL_DRIVE_<letter> variable is
// set, so a DOS drive of the FrontDoor machine can live in a directory here.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos_path_text.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The longest component the file systems of Windows hold.
constexpr std::size_t kNameMax = 255;

using detail::AsciiUpper;
using detail::DriveRoot;
using detail::HasDrive;
using detail::IsAsciiLetter;
using detail::IsSeparator;

// True when the system has a drive of that letter (a disk, a network or a substituted drive).
bool DriveExists(char letter) {
  const char root[] = {AsciiUpper(letter), ':', '\\', '\0'};
  return GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR;
}

// Refuses what Windows could not name: a component longer than a file system holds, or a path
// whose full form reaches MAX_PATH.
int CheckLengths(const std::string& host) {
  std::size_t run = 0;
  for (char c : host) {
    run = IsSeparator(c) ? 0 : run + 1;
    if (run > kNameMax) return ENAMETOOLONG;
  }
  if (host.size() >= MAX_PATH) return ENAMETOOLONG;
  char full[MAX_PATH];
  const DWORD needed = GetFullPathNameA(host.c_str(), MAX_PATH, full, nullptr);
  return needed < MAX_PATH ? 0 : ENAMETOOLONG;
}

int Fail(int error) {
  errno = error;
  return error;
}

}  // namespace

int ResolvePath(const char* dosPath, std::string& host) {
  if (dosPath == nullptr || *dosPath == '\0') return Fail(ENOENT);
  std::string resolved;
  const char* rest = dosPath;
  if (HasDrive(dosPath)) {
    if (const char* root = DriveRoot(dosPath[0])) {
      resolved = root;
      if (!IsSeparator(resolved.back())) resolved += '\\';
      for (rest = dosPath + 2; IsSeparator(*rest);) ++rest;
    }
  }
  resolved += rest;
  if (int error = CheckLengths(resolved)) return Fail(error);
  host = resolved;
  return 0;
}

char UnmappedDrive(const char* dosPath) {
  if (dosPath == nullptr || !HasDrive(dosPath)) return 0;
  if (DriveRoot(dosPath[0]) != nullptr || DriveExists(dosPath[0])) return 0;
  return AsciiUpper(dosPath[0]);
}

}  // namespace platform
