// Environment variables.
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

const char* GetEnv(const char* name) { return name == nullptr ? nullptr : std::getenv(name); }

}  // namespace platform
