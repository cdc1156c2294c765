// fdcompile: compiles a published FidoNet nodelist, and optionally a point list, into a FrontDoor
// directory: NODELIST.FDX, USERLIST.FDX, PHONE.FDX/PHONE.FDA, FDNODE.FDA, the raw nodelist and the
// private lists, plus a SETUP.FD whose three paths name that directory. The lists' lines and the
// compile itself are in nodelist_text.*, text_stream.* and compile.*; this file reads the command
// line.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel_version.h"
#include <kestrel/platform/text_conversion.h>
#include "tools/compile.h"
#include "tools/nodelist_text.h"
#include "tools/install_files.h"

namespace {

constexpr std::size_t kMaxSetupPath = 71;  // SETUP.FD path fields hold 71 characters
constexpr std::size_t kMaxDialText = 40;   // a PHONE.FDA dial text holds 40 characters

const char kUsage[] =
    "Usage: fdcompile [--points FILE] [--setup-path PATH] [--extension NNN]\n"
    "                 [--codepage CP] [--utf8] [--country-code N] [--international-prefix P]\n"
    "                 [--national-prefix P] [--strict] NODELIST DIR\n"
    "       fdcompile --help | -h | --version\n"
    "\n"
    "Compiles the text NODELIST (and the point list FILE) into the FrontDoor directory DIR\n"
    "and writes DIR/SETUP.FD. Its system, semaphore and nodelist paths are PATH (a DOS path\n"
    "such as C:\\FD\\, or a host path), by default DIR as an absolute path.\n"
    "NNN is the raw nodelist's extension (NODELIST.NNN), by default the three digits ending\n"
    "NODELIST's own name, or 001. NODELIST and FILE may be pipes (<(zcat NODELIST.Z)).\n"
    "\n"
    "  --codepage CP             the lists' code page: 437 (default), 850 or 866\n"
    "  --utf8                    the lists are UTF-8, converted into code page CP\n"
    "  --country-code N          own telephone country code (default 49)\n"
    "  --international-prefix P  dialled before a number abroad (default 00)\n"
    "  --national-prefix P       dialled before a number at home (default 0)\n"
    "  --strict                  a warning fails the compile (status 1)\n"
    "\n"
    "Exit status: 0 compiled, 1 an input or DIR refused (the reason is named) or a warning\n"
    "with --strict, 2 a usage error.\n";

struct Options {
  std::string nodelist;
  std::string points;
  std::string directory;
  std::string setupPath;
  std::string extension;
  int codePage = 0;  // 0: KESTREL_CODEPAGE's, else 437
  bool utf8 = false;
  bool strict = false;
  std::uint16_t countryCode = 49;
  std::string internationalPrefix = "00";
  std::string nationalPrefix = "0";
};

using fdc::CompileError;
using fdc::ParseNumber;

// The three digits that end a name such as NODELIST.352, or "001".
std::string ExtensionOf(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.size() - dot == 4 && ParseNumber(name.substr(dot + 1)))
    return name.substr(dot + 1);
  return "001";
}

// The directory path as SETUP.FD holds it: ends with a separator and fits its field.
std::string SetupPath(const Options& options) {
  std::string path = options.setupPath;
  if (path.empty()) path = std::filesystem::absolute(options.directory).lexically_normal().string();
  bool dosStyle = path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':');
  if (path.back() != '\\' && path.back() != '/') path += dosStyle ? '\\' : '/';
  if (path.size() > kMaxSetupPath) {
    throw CompileError("the path \"" + path + "\" is longer than the " +
                       std::to_string(kMaxSetupPath) +
                       " characters SETUP.FD holds; give a shorter one with --setup-path "
                       "(such as C:\\ with KESTREL_DRIVE_C naming the directory)");
  }
  return path;
}

// What the command line asks for: help, the version, or a compile with its options; a usage
// error names its problem in one line.
struct CommandLine {
  bool help = false;
  bool version = false;
  Options options;
  std::string problem;
};

// An option that takes a value, as "--name VALUE" or "--name=VALUE". Returns false when word is
// not that option; sets problem when its value is missing.
bool TakeValue(const std::string& word, const char* name, int& i, int argc, char** argv,
               std::string& value, std::string& problem) {
  const std::string prefix = std::string(name) + "=";
  if (word == name) {
    if (i + 1 < argc) value = argv[++i];
    else problem = std::string(name) + " needs a value";
  } else if (word.compare(0, prefix.size(), prefix) == 0) {
    value = word.substr(prefix.size());
  } else {
    return false;
  }
  if (problem.empty() && value.empty()) problem = std::string(name) + " needs a value";
  return true;
}

// The value options whose text is checked: --codepage, --country-code and the two prefixes.
// Returns false when word is none of them.
bool TakeCheckedValue(const std::string& word, int& i, int argc, char** argv, Options& options,
                      std::string& problem) {
  std::string value;
  if (TakeValue(word, "--codepage", i, argc, argv, value, problem)) {
    if (!problem.empty()) return true;
    const std::optional<std::uint16_t> codePage = ParseNumber(value);
    if (!codePage || !platform::ConvertsCodePage(*codePage))
      problem = "the code page '" + value + "' is not 437, 850 or 866";
    else
      options.codePage = *codePage;
  } else if (TakeValue(word, "--country-code", i, argc, argv, value, problem)) {
    if (!problem.empty()) return true;
    const std::optional<std::uint16_t> country = ParseNumber(value);
    if (!country)
      problem = "the country code '" + value + "' is not a number from 0 to 65535";
    else
      options.countryCode = *country;
  } else if (TakeValue(word, "--international-prefix", i, argc, argv,
                       options.internationalPrefix, problem) ||
             TakeValue(word, "--national-prefix", i, argc, argv, options.nationalPrefix,
                       problem)) {
    const std::string& prefix = word.find("--national-prefix") == 0 ? options.nationalPrefix
                                                                   : options.internationalPrefix;
    if (problem.empty() && prefix.size() > kMaxDialText)
      problem = "the prefix '" + prefix + "' is longer than the " +
                std::to_string(kMaxDialText) + " characters a dialling rule holds";
  } else {
    return false;
  }
  return true;
}

CommandLine ParseArguments(int argc, char** argv) {
  CommandLine line;
  Options& options = line.options;
  std::vector<std::string> positional;
  bool argumentsOnly = false;
  for (int i = 1; i < argc && line.problem.empty(); ++i) {
    const std::string argument = argv[i];
    if (argumentsOnly || argument.empty() || argument[0] != '-' || argument == "-") {
      positional.push_back(argument);
    } else if (argument == "--") {
      argumentsOnly = true;
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument == "--utf8") {
      options.utf8 = true;
    } else if (argument == "--strict") {
      options.strict = true;
    } else if (!TakeValue(argument, "--points", i, argc, argv, options.points, line.problem) &&
               !TakeValue(argument, "--setup-path", i, argc, argv, options.setupPath,
                          line.problem) &&
               !TakeValue(argument, "--extension", i, argc, argv, options.extension,
                          line.problem) &&
               !TakeCheckedValue(argument, i, argc, argv, options, line.problem)) {
      line.problem = "unknown option " + argument;
    }
  }
  if (!line.problem.empty() || line.help || line.version) return line;
  if (positional.size() != 2) {
    line.problem = "two arguments wanted, NODELIST and DIR; " +
                   std::to_string(positional.size()) + " given";
    return line;
  }
  options.nodelist = positional[0];
  options.directory = positional[1];
  if (options.extension.empty()) options.extension = ExtensionOf(options.nodelist);
  if (options.extension.size() != 3)
    line.problem = "the extension '" + options.extension + "' is not three characters";
  return line;
}

int Compile(const Options& options) {
  fdc::CompileSettings settings;
  settings.nodelist = options.nodelist;
  settings.points = options.points;
  settings.directory = options.directory;
  settings.setupPath = SetupPath(options);
  settings.extension = options.extension;
  settings.codePage = options.codePage;
  settings.utf8 = options.utf8;
  settings.strict = options.strict;
  settings.countryCode = options.countryCode;
  settings.internationalPrefix = options.internationalPrefix;
  settings.nationalPrefix = options.nationalPrefix;
  // Written beside the old files and put in place once all are written (tools/install_files.h).
  fdc::Installation installation(options.directory);
  settings.staging = installation.staging();
  settings.finished = [&installation](const std::string& path) { installation.Finished(path); };
  const int status = fdc::CompileLists(settings);
  if (status == 0) installation.PutInPlace();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseArguments(argc, argv);
  if (!line.problem.empty()) {
    std::fprintf(stderr, "fdcompile: %s\nTry 'fdcompile --help'\n", line.problem.c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.version) {
    std::printf("fdcompile (Kestrel) %s\n", kKestrelVersion);
    return 0;
  }
  try {
    return Compile(line.options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fdcompile: %s\n", error.what());
    return 1;
  }
}
