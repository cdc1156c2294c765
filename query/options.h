// The command line of kestrel-query: a command, its arguments and the options, in any order.
//
//   kestrel-query [OPTIONS] COMMAND [ARGUMENT]
//   options: --setup FILE, --nodelist DIR, --system DIR, --no-lock, --json, --raw, --batch,
//            --help (also -h), --version, --status LIST (nodes), --key (sysop); "--setup=FILE"
//            and the like as well.
// Every word that begins with "--" is an option, so a dial number such as -Unpublished- or a
// sysop name is an argument; after "--" every word is an argument.
#pragma once

#include <string>
#include <vector>

namespace query {

struct Options {
  std::string command;  // empty: none given
  std::vector<std::string> arguments;
  std::string setupFile;
  std::string nodelistDir;
  std::string systemDir;
  bool noLock = false;
  bool json = false;
  bool raw = false;
  bool batch = false;  // the commands come from standard input, one a line (query/batch.h)
  bool help = false;
  bool version = false;
  std::string status;  // nodes: the statuses to list, "hub,host"; empty: every one
  bool key = false;    // sysop: the name is a name key with the index's own wildcards
};

// The options, or false with a one-line reason in problem.
bool ParseOptions(int argc, char** argv, Options& options, std::string& problem);

}  // namespace query
