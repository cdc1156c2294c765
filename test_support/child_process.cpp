// The parts of a child process that are the same on every system: its pipes as streams.
#include "test_support/child_process.h"

namespace kestrel_test {

// The changes are applied last, so they win over a given environment as well as over this
// process's own.
std::optional<std::map<std::string, std::string>> ChildEnvironment(const ChildOptions& options) {
  if (!options.environment && options.changes.empty()) return std::nullopt;
  std::map<std::string, std::string> variables =
      options.environment ? *options.environment : CurrentEnvironment();
  for (const auto& [name, value] : options.changes) {
    if (value)
      variables[name] = *value;
    else
      variables.erase(name);
  }
  return variables;
}

std::string ChildProcess::ReadLine() {
  char line[256] = "";
  // A line of more than 255 characters comes back in pieces, one for each call.
  if (output_ == nullptr || std::fgets(line, sizeof line, output_) == nullptr) return "";
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void ChildProcess::WriteLine(const std::string& text) {
  if (input_ == nullptr) return;
  std::fprintf(input_, "%s\n", text.c_str());
  // Without the flush the line could stay in this process's buffer while the child waits for it.
  std::fflush(input_);
}

}  // namespace kestrel_test
