// The tool's program-wide state: the one nodelist object and the path fields.
#pragma once

#include <cstddef>

#include "app/watched_nodelist.h"

constexpr std::size_t kPathField = 72;  // 71 characters and the NUL

// Constructed closed before main runs; its static destructor closes the nodelist and deletes the
// task lock file on every exit path (normal end and std::exit alike). It keeps the index pages it
// reads in memory within the cache's default budget.
extern WatchedNodelist gNodelist;

extern char gConfigPath[kPathField];
extern char gProgramDir[kPathField];
extern char gSystemPath[kPathField];
extern char gSemaphorePath[kPathField];
extern char gNodelistPath[kPathField];
