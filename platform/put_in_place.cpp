// Putting a finished file in place, in its two steps: see put_in_place.h.
#include "platform/put_in_place.h"

namespace platform {

int PutInPlace(const char* from, const char* to) {
  if (int error = SyncFile(from)) return error;
  return RenameInPlace(from, to);
}

}  // namespace platform
