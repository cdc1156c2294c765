// Tests: a fixed environment and clock for the code under test, restored when it goes.
#pragma once

#include <cstdint>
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
