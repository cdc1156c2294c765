#include "app/path_macros.h"

#include "app/environment.h"
#include "app/globals.h"
#include "nodelist/setup_file.h"

bool ExpandPathMacros(const char* path, char* output, std::size_t limit) {
  return fdn::ExpandPathMacros(path, gSystemPath, Env, output, limit);
}
