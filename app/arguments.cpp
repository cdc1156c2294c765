/*
 * Turns the argument list into a configuration path, a set of findings and, at the end, an exit
 * decision. CheckArguments keeps a copy of the arguments, upper-cases the originals in place and
 * tests what follows the program path; ParseArguments prints and picks the status from the result.
 * The findings point into the caller's arguments, so those must outlive the check.
 */
#include "app/arguments.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/switches.h"

namespace {

constexpr const char* kKnownNames[] = {"CONFIG", "HELP", "?", "H", nullptr};
constexpr const char kDefaultConfigName[] = "KESTREL.CFG";

// The long forms, compared after upper-casing.
constexpr char kLongHelp[] = "--HELP";
constexpr char kLongVersion[] = "--VERSION";
// Where the value of a switch-form CONFIG argument starts: switch character, name, separator.
constexpr std::size_t kConfigValueOffset = 1 + sizeof "CONFIG" - 1 + 1;

bool IsHelp(const char* argument) {
  return SwitchPresent(argument, "HELP") || SwitchPresent(argument, "?") ||
         SwitchPresent(argument, "H") || std::strcmp(argument, kLongHelp) == 0;
}

// Keeps these two out of the unrecognised check, whose list of names does not hold them. The whole
// argument must match, so --HELPME is still reported.
bool IsLongSwitch(const char* argument) {
  return std::strcmp(argument, kLongHelp) == 0 || std::strcmp(argument, kLongVersion) == 0;
}

// The program directory followed by KESTREL.CFG; false when that does not fit the field.
bool SetDefaultConfigPath(bool directoryFitted, app::RunPaths& paths) {
  if (!directoryFitted) return false;
  const std::size_t length = std::strlen(paths.programDir);
  // sizeof counts the NUL, so KESTREL.CFG takes 12 bytes: in a field of 72, a directory of 60
  // characters just fits and one of 61 does not.
  if (length + sizeof kDefaultConfigName > app::kPathField) return false;
  std::memcpy(paths.config, paths.programDir, length);
  std::memcpy(paths.config + length, kDefaultConfigName, sizeof kDefaultConfigName);
  return true;
}

}  // namespace

ArgumentCheck CheckArguments(int count, char** arguments, app::RunPaths& paths) {
  using app::kPathField;
  ArgumentCheck check;
  // Must be copied before the next line changes the originals; a count of zero or below gives an
  // empty list.
  std::vector<std::string> typed(arguments, arguments + (count > 0 ? count : 0));
  UpperCaseArguments(count, arguments);
  const char* programPath = count > 0 ? arguments[0] : "";
  const std::size_t position = ProgramDirectory(programPath, paths.programDir, kPathField);
  // A nonzero position with an empty field means that the path has a directory, but one too long
  // to store.
  const bool directoryFitted = position == 0 || paths.programDir[0] != '\0';
  for (int i = 1; i < count; ++i) {
    const char* argument = arguments[i];
    // The last CONFIG switch wins, so only the last one's fate counts.
    const int config = SwitchString(argument, "CONFIG", paths.config, kPathField, 0);
    if (config < 0) check.overlongConfig = argument;
    if (config > 0) {
      check.overlongConfig = nullptr;
      // Upper-casing keeps the length, so the value stands at the same place as typed.
      std::memcpy(paths.config, typed[i].c_str() + kConfigValueOffset, std::strlen(paths.config));
    }
    if (IsHelp(argument)) check.help = true;
    if (std::strcmp(argument, kLongVersion) == 0) check.version = true;
    if (!IsLongSwitch(argument) && UnrecognisedArgument(argument, kKnownNames)) {
      check.unrecognised = argument;
    }
  }
  // An empty value, as in /CONFIG:, also gets the default. After an overlong path the default is
  // not tried, so at most one of the two path messages appears.
  if (paths.config[0] == '\0' && check.overlongConfig == nullptr) {
    check.defaultTooLong = !SetDefaultConfigPath(directoryFitted, paths);
  }
  return check;
}

void ShowUsage(std::FILE* out) {
  std::fputs("\nCommand line arguments:\n\n", out);
  std::fputs("  /CONFIG:<Text configuration file>  (Default is KESTREL.CFG)\n", out);
  std::fputs("\n\n", out);
}

void ShowArgumentProblems(const ArgumentCheck& check, std::FILE* out) {
  if (check.overlongConfig != nullptr) {
    std::fprintf(out, "\nConfiguration file path longer than %zu characters : %s\n",
                 app::kPathField - 1, check.overlongConfig);
  }
  if (check.defaultTooLong) {
    std::fprintf(out,
                 "\nProgram directory too long for the default configuration file;"
                 " name the file with /CONFIG\n");
  }
  if (check.unrecognised != nullptr) {
    std::fprintf(out, "\nCannot understand argument : %s\n", check.unrecognised);
  }
  ShowUsage(out);
}

std::optional<int> ParseArguments(int count, char** arguments, app::RunPaths& paths) {
  const ArgumentCheck check = CheckArguments(count, arguments, paths);
  // Help or a problem outranks --version: /HELP with --VERSION prints the usage and gives 2.
  if (check.GoesOn() && check.version) return 0;
  if (check.GoesOn()) return std::nullopt;
  ShowArgumentProblems(check, stdout);
  return 2;
}
