// (stub: being written)
#include "app/export.h"

std::uint32_t ExportSystem(const char*, std::FILE*) { return 0; }
