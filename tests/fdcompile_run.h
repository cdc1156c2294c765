// Helpers of the fdcompile tests: a compile run in a directory of hand-written lists, and the
// compiled directory read back through kestrel-query's JSON.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace fdctest {

// The environment changes of every run: no code page from the caller's environment.
inline std::map<std::string, std::optional<std::string>> Plain() {
  return {{"KESTREL_CODEPAGE", std::nullopt}};
}

// fdcompile with these arguments, run in dir (its lists named as relative paths there).
inline e2e::RunResult Compile(const kestrel_test::TempDir& dir, std::vector<std::string> arguments,
                              std::map<std::string, std::optional<std::string>> changes = Plain()) {
  arguments.insert(arguments.begin(), FDCOMPILE_BINARY);
  return e2e::RunProgram(arguments, dir.path(), dir.path(), std::nullopt, std::move(changes));
}

struct Answer {
  int status = -1;
  std::vector<nlohmann::json> lines;
  std::string err;
};

// kestrel-query --json on the compiled directory fd.
inline Answer Query(const kestrel_test::TempDir& dir, const std::string& fd,
                    const std::vector<std::string>& command,
                    std::map<std::string, std::optional<std::string>> changes = Plain()) {
  std::vector<std::string> argv = {KESTREL_QUERY_BINARY, "--nodelist", fd, "--no-lock", "--json"};
  argv.insert(argv.end(), command.begin(), command.end());
  const e2e::RunResult run =
      e2e::RunProgram(argv, dir.path(), dir.path(), std::nullopt, std::move(changes));
  Answer answer;
  answer.status = run.status;
  answer.err = run.err;
  std::size_t start = 0;
  while (start < run.out.size()) {
    std::size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    answer.lines.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
    start = end + 1;
  }
  return answer;
}

// The lines of a text that hold text.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace fdctest
