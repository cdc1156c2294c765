// The export of one System line: one USER line per point of the named node.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/watched_nodelist.h"

// Writes the USER lines of one system ("2:250/101 east") into outbound and returns how many it
// wrote; 0 at once when outbound is null. The nodelist is open and watched: a fault it reports
// ends the system's export at once, and the caller ends the run.
std::uint32_t ExportSystem(WatchedNodelist& nodelist, const char* systemValue,
                           std::FILE* outbound);
