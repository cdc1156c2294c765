// The help texts of kestrel-query: the whole program, and one per command.
#pragma once

#include <string>

namespace query {

extern const std::string kVersionText;

// The program's help.
const char* ProgramHelp();

// The help of a command, or null for a command kestrel-query does not know.
const char* CommandHelp(const std::string& command);

}  // namespace query
