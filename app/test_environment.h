// Tests: a fixed environment and clock for the code under test, restored when it goes, and the
// read-back of what the code wrote to a console stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "app/environment.h"
#include "platform/platform.h"

class FixedEnvironment {
 public:
  explicit FixedEnvironment(std::map<std::string, std::string> variables,
                            std::int64_t clock = 889099200 /* 5 March 1998, noon UTC */)
      : variables_(std::move(variables)) {
    SetEnvLookup([this](const char* name) -> const char* {
      auto it = variables_.find(name);
      return it == variables_.end() ? nullptr : it->second.c_str();
    });
    platform::SetClock([clock] { return clock; });
  }
  ~FixedEnvironment() {
    SetEnvLookup({});
    platform::SetClock({});
  }
  FixedEnvironment(const FixedEnvironment&) = delete;
  FixedEnvironment& operator=(const FixedEnvironment&) = delete;

 private:
  std::map<std::string, std::string> variables_;
};

// Everything written to a temporary stream (from std::tmpfile); the stream is then closed.
inline std::string ReadBackAndClose(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
    text.append(buffer, n);
  std::fclose(stream);
  return text;
}
