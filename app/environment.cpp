#include "app/environment.h"

#include <utility>

#include "platform/platform.h"

namespace {
std::function<const char*(const char*)>& Lookup() {
  static std::function<const char*(const char*)> lookup;
  return lookup;
}
}  // namespace

const char* Env(const char* name) {
  if (Lookup()) return Lookup()(name);
  return platform::GetEnv(name);
}

void SetEnvLookup(std::function<const char*(const char*)> lookup) { Lookup() = std::move(lookup); }
