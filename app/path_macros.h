// Path macros in FrontDoor's paths: "$[" name "]" (expanded by nodelist/setup_file.h).
//
//   SYSPATH  the system path given, as stored
//   PADTASK  the TASK variable read as a decimal number, low 16 bits, "%03u"
//   YYYY     the local year, "%u"
//   YY       years since 1900, "%02u" (2000 gives 100)
//   DD, MM   the local day and month, "%02u"
//   other    the environment variable of exactly that name; empty when it is not set
// The six names are matched without regard to ASCII case; an environment name is used exactly
// as written and whole, however long. A name without its closing ']' runs to the end of the
// path and is still expanded. A '$' not followed by '[' is an ordinary character.
#pragma once

#include <cstddef>

// Expands path into output, a field of limit bytes (limit >= 1). The output always ends with a
// NUL and holds at most limit-1 characters. Returns false when the expansion did not fit and was
// cut, so that the caller can refuse the path rather than use a shortened one.
bool ExpandPathMacros(const char* path, const char* systemPath, char* output, std::size_t limit);
