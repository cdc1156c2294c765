/*
 * Binds the shared macro expansion to the tool's own environment lookup, Env.
 */
#include "app/path_macros.h"

#include "app/environment.h"
#include "nodelist/setup_file.h"

bool ExpandPathMacros(const char* path, const char* systemPath, char* output, std::size_t limit) {
  return fdn::ExpandPathMacros(path, systemPath, Env, output, limit);
}
