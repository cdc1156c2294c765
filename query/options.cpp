/*
 * Reads the words after the program name once, left to right, into a command, arguments and
 * options. A word that is no plain switch is offered to TakeValue for one option name after
 * another, and TakeValue may move the loop's index past a value. Checks between options wait until
 * the loop is done, so their order on the command line does not matter.
 */
#include "query/options.h"

#include <cstring>

namespace query {
namespace {

// An option that takes a value: "--name VALUE" or "--name=VALUE".
bool TakeValue(const std::string& word, const char* name, int& i, int argc, char** argv,
               std::string& value, std::string& problem, bool& matched) {
  // With the '=' in the prefix, "--setup=FILE" matches but "--setupFILE" does not.
  const std::string prefix = std::string(name) + "=";
  if (word == name) {
    matched = true;
    if (i + 1 >= argc) {
      problem = std::string(name) + " needs a value";
      return false;
    }
    // Moves the caller's index, so the loop does not read the value again as a word of its own.
    // The value is taken as it stands: "--setup --json" names a file "--json".
    value = argv[++i];
  } else if (word.compare(0, prefix.size(), prefix) == 0) {
    matched = true;
    value = word.substr(prefix.size());
  }
  // Catches "--setup=" and an empty word given as the value.
  if (matched && value.empty()) {
    problem = std::string(name) + " needs a value";
    return false;
  }
  // True also when the word is another option; only matched tells the two apart.
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& problem) {
  bool argumentsOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool isOption = !argumentsOnly && (word.rfind("--", 0) == 0 || word == "-h");
    if (!isOption) {
      if (options.command.empty()) {
        options.command = word;
      } else {
        options.arguments.push_back(word);
      }
      continue;
    }
    if (word == "--") {
      argumentsOnly = true;
      continue;
    }
    if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word == "--json") {
      options.json = true;
    } else if (word == "--raw") {
      options.raw = true;
    } else if (word == "--batch") {
      options.batch = true;
    } else if (word == "--no-lock") {
      options.noLock = true;
    } else if (word == "--key") {
      options.key = true;
    } else {
      bool matched = false;
      // A false result is an error and ends the parse; true without a match lets the next name
      // try.
      if (!TakeValue(word, "--setup", i, argc, argv, options.setupFile, problem, matched) ||
          (!matched &&
           !TakeValue(word, "--nodelist", i, argc, argv, options.nodelistDir, problem, matched)) ||
          (!matched &&
           !TakeValue(word, "--system", i, argc, argv, options.systemDir, problem, matched)) ||
          (!matched &&
           !TakeValue(word, "--status", i, argc, argv, options.status, problem, matched))) {
        return false;
      }
      if (!matched) {
        problem = "unknown option " + word;
        return false;
      }
    }
  }
  if (!options.setupFile.empty() && !options.nodelistDir.empty()) {
    problem = "--setup and --nodelist name the nodelist twice; give one of them";
    return false;
  }
  if (!options.systemDir.empty() && options.nodelistDir.empty()) {
    problem = "--system goes with --nodelist";
    return false;
  }
  if (!options.nodelistDir.empty() && options.systemDir.empty() && !options.noLock) {
    problem = "--nodelist needs --system DIR for the task lock file, or --no-lock";
    return false;
  }
  return true;
}

}  // namespace query
