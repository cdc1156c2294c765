/*
 * Reads of the environment go through one replaceable lookup, on which the TASK number and its
 * notice are built.
 */
#include "app/environment.h"

#include <utility>

#include "nodelist/decimal.h"
#include "platform/platform.h"

namespace {
// Being local to the function, the static is built on first use, so even another file's static
// initializer can install a lookup.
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

std::int16_t TaskFromEnvironment(bool* valid) {
  std::int16_t task = 0;
  const bool read = fdn::ReadTaskNumber(Env("TASK"), task);
  if (valid != nullptr) *valid = read;
  return task;
}

std::string TaskNotice() {
  bool valid = true;
  TaskFromEnvironment(&valid);
  // An unset TASK counts as valid and leaves here, before its null could reach std::string.
  if (valid) return std::string();
  return "TASK=" + std::string(Env("TASK")) + " is not a task number from 0 to " +
         std::to_string(fdn::kLargestTask) + ": task 0 is used";
}
