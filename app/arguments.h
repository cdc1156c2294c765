// The tool's command line: /CONFIG:file (or =, or '-') and the help switches /HELP, /? and /H.
#pragma once

#include <cstdio>
#include <optional>

#include "app/run.h"

// What the command line asks for. CheckArguments fills it without printing; ParseArguments acts
// on it.
struct ArgumentCheck {
  bool help = false;                     // a help switch was given
  bool version = false;                  // --version was given
  const char* unrecognised = nullptr;    // the last unrecognised argument (upper-cased)
  const char* overlongConfig = nullptr;  // a CONFIG argument whose path does not fit its field
  bool defaultTooLong = false;           // the default path would not fit its field
  bool GoesOn() const {
    return !help && unrecognised == nullptr && overlongConfig == nullptr && !defaultTooLong;
  }
};

// Upper-cases the arguments, fills the program directory and the configuration path of paths
// and reports what else the command line holds. The configuration
// path keeps the spelling the user typed (only the switch name is matched in any letter case),
// so that it is looked up as typed first and then regardless of letter case. --help is a help
// switch like /HELP; --version asks for the banner alone.
ArgumentCheck CheckArguments(int count, char** arguments, app::RunPaths& paths);

// Prints the usage text.
void ShowUsage(std::FILE* out);

// Prints the messages of a check that does not go on, then the usage text.
void ShowArgumentProblems(const ArgumentCheck& check, std::FILE* out);

// Nothing when the run goes on. Otherwise prints the messages and the usage text and gives the
// exit status 2, or, for --version alone, gives 0 (the banner is printed already).
std::optional<int> ParseArguments(int count, char** arguments, app::RunPaths& paths);
