// Environment variables, and the drive map they give.
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/dos_path_text.h"
#include "platform/platform.h"

namespace platform {

const char* GetEnv(const char* name) { return name == nullptr ? nullptr : std::getenv(name); }

DriveMap DriveMapFrom(const std::function<const char*(const char*)>& lookup) {
  DriveMap map;
  char name[] = "KESTREL_DRIVE_?";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // sizeof counts the terminating NUL, so for this 16-byte array the index is 14, the place of
    // the question mark.
    name[sizeof name - 2] = letter;
    const char* root = lookup ? lookup(name) : nullptr;
    // A letter without a variable keeps its empty entry, which DriveRoot reads as unmapped.
    if (root != nullptr) map[static_cast<std::size_t>(letter - 'A')] = root;
  }
  return map;
}

// A map set here hides the environment even for its empty letters; nullopt brings the environment
// back.
void SetDriveMap(std::optional<DriveMap> map) { detail::SetDriveMapSlot() = std::move(map); }

namespace detail {
std::optional<DriveMap>& SetDriveMapSlot() {
  static std::optional<DriveMap> map;
  return map;
}
}  // namespace detail

}  // namespace platform
