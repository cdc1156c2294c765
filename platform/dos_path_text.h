// Internal to the platform layer: reading the text of a DOS path, the same on every system.
#pragma once

#include <cstdlib>
#include <optional>

#include "platform/platform.h"

namespace platform::detail {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool HasDrive(const char* dosPath) { return IsAsciiLetter(dosPath[0]) && dosPath[1] == ':'; }

// The drive map set by SetDriveMap; none while the environment serves.
std::optional<DriveMap>& SetDriveMapSlot();

// The directory a drive letter stands for: in the drive map set, or else KESTREL_DRIVE_<letter>;
// null when it is unmapped (unset or empty).
inline const char* DriveRoot(char letter) {
  if (const std::optional<DriveMap>& map = SetDriveMapSlot()) {
    const std::string& root = (*map)[static_cast<unsigned char>(AsciiUpper(letter) - 'A')];
    return root.empty() ? nullptr : root.c_str();
  }
  char name[] = "KESTREL_DRIVE_?";
  name[sizeof name - 2] = AsciiUpper(letter);
  const char* root = std::getenv(name);
  return (root != nullptr && *root != '\0') ? root : nullptr;
}

}  // namespace platform::detail
