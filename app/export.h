// The export of one System line: one USER line per point of the named node.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes the USER lines of one system ("2:250/101 east") into outbound and returns how many it
// wrote; 0 at once when outbound is null. Uses the program's global nodelist, already open.
std::uint32_t ExportSystem(const char* systemValue, std::FILE* outbound);
