// fdcompile: compiles a published FidoNet nodelist, and optionally a point list, into a FrontDoor
// directory: NODELIST.FDX, USERLIST.FDX, PHONE.FDX/PHONE.FDA, FDNODE.FDA, the raw nodelist and the
// private lists, plus a SETUP.FD whose three paths name that directory. The lists' lines and the
// compile itself are in nodelist_text.* and compile.*; this file reads the command line.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel_version.h"
#include <kestrel/platform/text_conversion.h>
#include "tools/compile.h"
#include "tools/install_files.h"

namespace {

constexpr std::size_t kMaxSetupPath = 71;  // SETUP.FD path fields hold 71 characters
constexpr std::size_t kMaxDialText = 40;   // a PHONE.FDA dial text holds 40 characters

const char kUsage[] =
    "Usage: fdcompile [--points FILE] [--setup-path PATH] [--extension NNN]\n"
    "                 [--codepage CP] [--utf8] [--country-code N] [--international-prefix P]\n"
    "                 [--national-prefix P] [--strict] NODELIST DIR\n"
    "       fdcompile --help | --version\n"
    "\n"
    "Compiles the text NODELIST (and the point list FILE) into the FrontDoor directory DIR\n"
    "and writes DIR/SETUP.FD. Its system, semaphore and nodelist paths are PATH (a DOS path\n"
    "such as C:\\FD\\, or a host path), by default DIR as an absolute path.\n"
    "NNN is the raw nodelist's extension (NODELIST.NNN), by default the three digits ending\n"
    "NODELIST's own name, or 001.\n"
    "\n"
    "  --codepage CP             the lists' code page: 437 (default), 850 or 866\n"
    "  --utf8                    the lists are UTF-8, converted into code page CP\n"
    "  --country-code N          own telephone country code (default 49)\n"
    "  --international-prefix P  dialled before a number abroad (default 00)\n"
    "  --national-prefix P       dialled before a number at home (default 0)\n"
    "  --strict                  a warning fails the compile (status 1)\n";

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

std::optional<std::uint16_t> ParseNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The whole text of a file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompileError(path + ": cannot be read");
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), size);
  }
  if (!in) throw CompileError(path + ": cannot be read");
  return text;
}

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

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    bool takesValue = argument == "--points" || argument == "--setup-path" ||
                      argument == "--extension" || argument == "--codepage" ||
                      argument == "--country-code" || argument == "--international-prefix" ||
                      argument == "--national-prefix";
    if (takesValue && i + 1 >= argc) return std::nullopt;
    if (argument == "--points")
      options.points = argv[++i];
    else if (argument == "--codepage") {
      const std::optional<std::uint16_t> codePage = ParseNumber(argv[++i]);
      if (!codePage || !platform::ConvertsCodePage(*codePage)) return std::nullopt;
      options.codePage = *codePage;
    } else if (argument == "--country-code") {
      const std::optional<std::uint16_t> country = ParseNumber(argv[++i]);
      if (!country) return std::nullopt;
      options.countryCode = *country;
    } else if (argument == "--international-prefix" || argument == "--national-prefix") {
      std::string& prefix = argument == "--national-prefix" ? options.nationalPrefix
                                                            : options.internationalPrefix;
      prefix = argv[++i];
      if (prefix.size() > kMaxDialText) return std::nullopt;
    } else if (argument == "--utf8")
      options.utf8 = true;
    else if (argument == "--strict")
      options.strict = true;
    else if (argument == "--setup-path")
      options.setupPath = argv[++i];
    else if (argument == "--extension")
      options.extension = argv[++i];
    else if (!argument.empty() && argument[0] == '-')
      return std::nullopt;
    else
      positional.push_back(argument);
  }
  if (positional.size() != 2) return std::nullopt;
  options.nodelist = positional[0];
  options.directory = positional[1];
  if (options.extension.empty()) options.extension = ExtensionOf(options.nodelist);
  if (options.extension.size() != 3) return std::nullopt;
  return options;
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
  std::string nodelistText = ReadText(options.nodelist);
  std::string pointsText = options.points.empty() ? std::string() : ReadText(options.points);
  // Written beside the old files and put in place once all are written (tools/install_files.h).
  fdc::Installation installation(options.directory);
  settings.staging = installation.staging();
  const int status = fdc::CompileLists(settings, std::move(nodelistText), std::move(pointsText));
  if (status == 0) installation.PutInPlace();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("fdcompile (Kestrel) %s\n", kKestrelVersion);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    return Compile(*options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fdcompile: %s\n", error.what());
    return 1;
  }
}
