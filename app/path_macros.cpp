#include "app/path_macros.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "nodelist/decimal.h"
#include "app/environment.h"
#include "app/globals.h"
#include "platform/platform.h"

namespace {

bool SameName(const std::string& name, const char* known) {
  if (name.size() != std::strlen(known)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != known[i]) return false;
  }
  return true;
}

std::string Formatted(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string MacroValue(const std::string& name) {
  if (SameName(name, "SYSPATH")) return gSystemPath;
  if (SameName(name, "PADTASK")) return Formatted("%03u", fdn::ReadDecimalLow16(Env("TASK")));
  if (SameName(name, "YYYY")) return Formatted("%u", static_cast<unsigned>(platform::Today().year));
  if (SameName(name, "YY")) {
    return Formatted("%02u", static_cast<unsigned>(platform::Today().year - 1900));
  }
  if (SameName(name, "DD")) return Formatted("%02u", static_cast<unsigned>(platform::Today().day));
  if (SameName(name, "MM")) {
    return Formatted("%02u", static_cast<unsigned>(platform::Today().month));
  }
  const char* value = Env(name.c_str());
  return value != nullptr ? value : "";
}

// Appends text to the output while room is left; false when something had to be left out.
class Output {
 public:
  Output(char* field, std::size_t limit) : field_(field), limit_(limit) {}
  void Append(const std::string& text) {
    for (char c : text) Append(c);
  }
  void Append(char c) {
    if (used_ + 1 >= limit_) {
      cut_ = true;
      return;
    }
    field_[used_++] = c;
  }
  bool Finish() {
    field_[used_] = '\0';
    return !cut_;
  }

 private:
  char* field_;
  std::size_t limit_;
  std::size_t used_ = 0;
  bool cut_ = false;
};

}  // namespace

bool ExpandPathMacros(const char* path, char* output, std::size_t limit) {
  Output out(output, limit);
  const char* p = path;
  while (*p != '\0') {
    if (p[0] != '$' || p[1] != '[') {
      out.Append(*p++);
      continue;
    }
    const char* name = p + 2;
    const char* close = std::strchr(name, ']');
    const char* end = close != nullptr ? close : name + std::strlen(name);
    out.Append(MacroValue(std::string(name, end)));
    p = close != nullptr ? close + 1 : end;
  }
  return out.Finish();
}
