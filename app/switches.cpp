/*
 * Matches one command-line argument at a time against a switch name and reads the value behind it.
 * The value readers share MatchValue, which returns a pointer into the argument itself, and differ
 * only in how they convert or copy that text. The switch form compares names byte for byte, so
 * lower-case input matches an upper-case name only once UpperCaseArguments has run, which changes
 * the values too.
 */
#include "app/switches.h"

#include <cstring>

#include "nodelist/decimal.h"

namespace {

bool IsSwitchChar(char c) { return c == '/' || c == '-'; }
bool IsSeparator(char c) { return c == ':' || c == '='; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// The value text of an argument that matches name in the given form, or null.
const char* MatchValue(const char* argument, const char* name, int form) {
  const std::size_t length = std::strlen(name);
  if (form == 0 || form == 2) {
    if (!IsSwitchChar(argument[0])) return nullptr;
    // strncmp stops at the argument's NUL, so after a match the read at 1 + length meets that NUL
    // at worst.
    if (std::strncmp(argument + 1, name, length) != 0) return nullptr;
    if (!IsSeparator(argument[1 + length])) return nullptr;
    return argument + length + 2;
  }
  if (form == 1) {
    // SameIgnoringCase does not stop at a NUL, so the length must be tested first.
    if (std::strlen(argument) < length || !SameIgnoringCase(argument, name, length)) {
      return nullptr;
    }
    if (argument[length] != '=') return nullptr;
    return argument + length + 1;
  }
  return nullptr;
}

bool NameMatches(const char* switchText, const char* separator, const char* name) {
  if (separator == nullptr) return std::strcmp(switchText, name) == 0;
  // "/CON=" gives part 3, which begins CONFIG; "/CONFIGFILE:X" gives 10, longer than CONFIG's 6,
  // and fails.
  const std::size_t part = static_cast<std::size_t>(separator - switchText);
  return std::strlen(name) >= part && std::strncmp(switchText, name, part) == 0;
}

}  // namespace

std::size_t ProgramDirectory(const char* programPath, char* field, std::size_t fieldSize) {
  std::size_t position = std::strlen(programPath);
  // The scan ends at index 0 without testing that character, so a lone leading separator gives 0
  // too.
  while (position > 0 && programPath[position] != '\\' && programPath[position] != '/') {
    --position;
  }
  if (position == 0) return 0;
  // The copy takes position + 1 characters and a NUL: "C:\GATE\" has position 7 and needs 9 bytes.
  if (position + 2 > fieldSize) return position;
  std::memcpy(field, programPath, position + 1);
  field[position + 1] = '\0';
  return position;
}

void UpperCaseArguments(int count, char** arguments) {
  for (int i = 1; i < count; ++i) {
    for (char* p = arguments[i]; *p != '\0'; ++p) *p = UpperAscii(*p);
  }
}

int SwitchPresent(const char* argument, const char* name) {
  if (!IsSwitchChar(argument[0])) return 0;
  return std::strcmp(argument + 1, name) == 0 ? 1 : 0;
}

int SwitchShort(const char* argument, const char* name, std::int16_t* value, int form) {
  const char* text = MatchValue(argument, name, form);
  if (text == nullptr) return 0;
  *value = static_cast<std::int16_t>(fdn::ReadDecimalLow16(text));
  return 1;
}

int SwitchLong(const char* argument, const char* name, std::int32_t* value, int form) {
  const char* text = MatchValue(argument, name, form);
  if (text == nullptr) return 0;
  *value = fdn::ReadDecimal(text);
  return 1;
}

int SwitchString(const char* argument, const char* name, char* field, std::size_t fieldSize,
                 int form) {
  const char* text = MatchValue(argument, name, form);
  if (text == nullptr) return 0;
  const std::size_t length = std::strlen(text);
  // Tested before the copy, so a refused value leaves the field's old text whole.
  if (length + 1 > fieldSize) return -1;
  std::memcpy(field, text, length + 1);
  return 1;
}

int UnrecognisedArgument(const char* argument, const char* const* names) {
  if (!IsSwitchChar(argument[0])) return 1;
  const char* switchText = argument + 1;
  const char* separator = std::strpbrk(switchText, ":=");
  for (const char* const* name = names; *name != nullptr; ++name) {
    if (NameMatches(switchText, separator, *name)) return 0;
  }
  return 1;
}
