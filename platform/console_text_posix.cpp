// POSIX systems pass arguments and show output as the bytes they are: nothing to do.
#include "platform/console_text.h"

namespace platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

bool WriteToConsole(std::FILE*, std::string_view) { return false; }

}  // namespace platform
