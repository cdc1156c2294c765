#include "app/environment.h"

#include <utility>

#include "nodelist/decimal.h"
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

std::int16_t TaskFromEnvironment() {
  return static_cast<std::int16_t>(fdn::ReadDecimalLow16(Env("TASK")));
}
