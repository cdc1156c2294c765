// Helpers of the end-to-end tests: shell quoting, running a command with its console captured,
// and reading back the files a run leaves.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/child_process.h"

namespace e2e {

// The text as one shell word.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The whole file; empty when it does not exist.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A console stream caught in a file, read as text: the CR LF line ends of a Windows console
// program are line ends like any other.
inline std::string ReadConsoleText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RunResult {
  int status = -1;  // -1 when the shell itself failed
  std::string out;
  std::string err;
};

// Runs a shell command with no input, its standard output and error and its exit status caught
// in files of captureDir (an existing directory).
inline RunResult RunCaptured(const std::string& command, const std::string& captureDir) {
  const std::string out = captureDir + "/out", err = captureDir + "/err";
  const std::string status = captureDir + "/status";
  const std::string full =
      command + " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null; echo $? >" + Quote(status);
  RunResult result;
  if (std::system(full.c_str()) != 0) return result;
  result.status = std::atoi(ReadText(status).c_str());
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

// Runs a program (argv[0] the path) in directory cwd with no input, its standard output and
// error caught in files of captureDir (an existing directory). The environment is exactly
// `environment` when given, else this process's with `changes` made to it.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                            const std::string& captureDir,
                            std::optional<std::map<std::string, std::string>> environment,
                            std::map<std::string, std::optional<std::string>> changes = {}) {
  kestrel_test::ChildOptions options;
  options.workingDirectory = cwd;
  options.environment = std::move(environment);
  options.changes = std::move(changes);
  options.outputFile = captureDir + "/out";
  options.errorFile = captureDir + "/err";
  RunResult result;
  {
    kestrel_test::ChildProcess child(argv, options);
    if (!child.started()) return result;
    result.status = child.Wait();
  }
  result.out = ReadConsoleText(options.outputFile);
  result.err = ReadConsoleText(options.errorFile);
  return result;
}

}  // namespace e2e
