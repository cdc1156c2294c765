// fdcompile's input files, read whole: regular files, pipes, process substitutions
// (<(zcat NODELIST.Z)) and /dev/stdin alike.
#pragma once

#include <string>

namespace fdcompile {

// Reads the file at path to its end into text. On failure returns false with the reason in
// problem: the system's error text, or that the path names a directory.
bool ReadInputFile(const std::string& path, std::string& text, std::string& problem);

}  // namespace fdcompile
