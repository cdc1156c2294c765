// fdcompile: compiles a FidoNet-style text nodelist, and optionally a point list, into a FrontDoor
// directory: NODELIST.FDX, USERLIST.FDX, PHONE.FDX/PHONE.FDA, FDNODE.FDA, the raw nodelist and the
// private lists, plus a SETUP.FD whose three paths name that directory.
//
// Nodelist lines: "<keyword>,<number>,<system>,<location>,<sysop>,<phone>,<speed>,<flags...>".
// Zone starts a zone (address z:z/0), Region and Host start a net (z:n/0); an empty keyword, Hub,
// Pvt, Hold and Down name a node of the current net. Point list lines: "Boss,z:n/f" names the node
// whose points follow as ",<point>,<system>,..." (or "Point,<point>,..."). Lines starting with ';'
// are comments; a line that is only an end-of-file mark (Ctrl-Z) is skipped.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/nodelist_writer.h"

namespace {

constexpr std::size_t kMaxSetupPath = 71;  // SETUP.FD path fields hold 71 characters

const char kUsage[] =
    "Usage: fdcompile [--points FILE] [--setup-path PATH] [--extension NNN] NODELIST DIR\n"
    "\n"
    "Compiles the text NODELIST (and the point list FILE) into the FrontDoor directory DIR\n"
    "and writes DIR/SETUP.FD. Its system, semaphore and nodelist paths are PATH (a DOS path\n"
    "such as C:\\FD\\, or a host path), by default DIR as an absolute path.\n"
    "NNN is the raw nodelist's extension (NODELIST.NNN), by default the three digits ending\n"
    "NODELIST's own name, or 001.\n";

struct Options {
  std::string nodelist;
  std::string points;
  std::string directory;
  std::string setupPath;
  std::string extension;
};

struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw CompileError(file + ":" + std::to_string(line) + ": " + what);
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return i == a.size() && b[i] == '\0';
}

std::optional<std::uint16_t> ParseNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::uint32_t ParseSpeed(const std::string& text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'), 0xFFFFFFFFu);
  }
  return static_cast<std::uint32_t>(value);
}

// Reads a text file into lines without their CR/LF; comment and end-of-file lines become empty.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompileError(path + ": cannot be read");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\x1a')) line.pop_back();
    if (!line.empty() && line.front() == ';') line.clear();
    lines.push_back(line);
  }
  return lines;
}

// Fills the record fields of a system from fields 2 onwards of a line.
fdtest::System RecordFields(const std::vector<std::string>& fields, const std::string& file,
                            int line) {
  if (fields.size() < 7) Fail(file, line, "expected at least 7 comma-separated fields");
  fdtest::System system;
  system.systemName = fields[2];
  system.location = fields[3];
  system.sysop = fields[4];
  system.phone = fields[5];
  system.speed = ParseSpeed(fields[6]);
  system.flags.clear();
  for (std::size_t i = 7; i < fields.size(); ++i) {
    if (i > 7) system.flags += ',';
    system.flags += fields[i];
  }
  return system;
}

std::uint16_t NumberField(const std::vector<std::string>& fields, const std::string& file,
                          int line) {
  std::optional<std::uint16_t> number = fields.size() > 1 ? ParseNumber(fields[1]) : std::nullopt;
  if (!number) Fail(file, line, "the number field is not a number from 0 to 65535");
  return *number;
}

void ReadNodelist(const std::string& path, std::vector<fdtest::System>& systems) {
  std::vector<std::string> lines = ReadLines(path);
  std::optional<std::uint16_t> zone;
  std::optional<std::uint16_t> net;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    int lineNumber = static_cast<int>(i + 1);
    std::vector<std::string> fields = SplitFields(lines[i]);
    std::uint16_t number = NumberField(fields, path, lineNumber);
    fdtest::System system = RecordFields(fields, path, lineNumber);
    const std::string& keyword = fields[0];
    if (EqualsIgnoringCase(keyword, "Zone")) {
      zone = number;
      net = number;
    } else if (EqualsIgnoringCase(keyword, "Region") || EqualsIgnoringCase(keyword, "Host")) {
      if (!zone) Fail(path, lineNumber, "a net before any Zone line");
      net = number;
    } else if (keyword.empty() || EqualsIgnoringCase(keyword, "Hub") ||
               EqualsIgnoringCase(keyword, "Pvt") || EqualsIgnoringCase(keyword, "Hold") ||
               EqualsIgnoringCase(keyword, "Down")) {
      if (!zone || !net) Fail(path, lineNumber, "a node before any Zone or Host line");
      system.address = {*zone, *net, number, 0};
      systems.push_back(system);
      continue;
    } else {
      Fail(path, lineNumber, "unknown keyword \"" + keyword + "\"");
    }
    system.address = {*zone, *net, 0, 0};
    systems.push_back(system);
  }
}

// "z:n/f" of a Boss line.
std::optional<fdtest::Address> ParseBoss(const std::string& text) {
  std::size_t colon = text.find(':');
  std::size_t slash = text.find('/');
  if (colon == std::string::npos || slash == std::string::npos || slash < colon) return std::nullopt;
  auto zone = ParseNumber(text.substr(0, colon));
  auto net = ParseNumber(text.substr(colon + 1, slash - colon - 1));
  auto node = ParseNumber(text.substr(slash + 1));
  if (!zone || !net || !node) return std::nullopt;
  return fdtest::Address{*zone, *net, *node, 0};
}

void ReadPoints(const std::string& path, std::vector<fdtest::System>& systems) {
  std::vector<std::string> lines = ReadLines(path);
  std::optional<fdtest::Address> boss;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    int lineNumber = static_cast<int>(i + 1);
    std::vector<std::string> fields = SplitFields(lines[i]);
    if (EqualsIgnoringCase(fields[0], "Boss")) {
      boss = fields.size() == 2 ? ParseBoss(fields[1]) : std::nullopt;
      if (!boss) Fail(path, lineNumber, "a Boss line must read Boss,zone:net/node");
      continue;
    }
    if (!fields[0].empty() && !EqualsIgnoringCase(fields[0], "Point"))
      Fail(path, lineNumber, "unknown keyword \"" + fields[0] + "\"");
    if (!boss) Fail(path, lineNumber, "a point before any Boss line");
    std::uint16_t number = NumberField(fields, path, lineNumber);
    if (number == 0) Fail(path, lineNumber, "point number 0 is the node itself");
    fdtest::System system = RecordFields(fields, path, lineNumber);
    system.address = *boss;
    system.address.point = number;
    system.source = fdtest::Source::PointPvt;
    systems.push_back(system);
  }
}

void SortAndCheck(std::vector<fdtest::System>& systems) {
  std::stable_sort(systems.begin(), systems.end(),
                   [](const auto& a, const auto& b) { return a.address < b.address; });
  for (std::size_t i = 1; i < systems.size(); ++i) {
    if (systems[i].address != systems[i - 1].address) continue;
    const fdtest::Address& a = systems[i].address;
    throw CompileError("address " + std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" +
                       std::to_string(a.node) + "." + std::to_string(a.point) +
                       " is listed twice");
  }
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
                      argument == "--extension";
    if (takesValue && i + 1 >= argc) return std::nullopt;
    if (argument == "--points") options.points = argv[++i];
    else if (argument == "--setup-path") options.setupPath = argv[++i];
    else if (argument == "--extension") options.extension = argv[++i];
    else if (!argument.empty() && argument[0] == '-') return std::nullopt;
    else positional.push_back(argument);
  }
  if (positional.size() != 2) return std::nullopt;
  options.nodelist = positional[0];
  options.directory = positional[1];
  if (options.extension.empty()) options.extension = ExtensionOf(options.nodelist);
  if (options.extension.size() != 3) return std::nullopt;
  return options;
}

void Compile(const Options& options) {
  std::vector<fdtest::System> systems;
  ReadNodelist(options.nodelist, systems);
  if (!options.points.empty()) ReadPoints(options.points, systems);
  if (systems.empty()) throw CompileError(options.nodelist + ": lists no systems");
  SortAndCheck(systems);
  std::string setupPath = SetupPath(options);

  fdtest::Nodelist nodelist;
  nodelist.systems = std::move(systems);
  nodelist.extension = options.extension;
  fdtest::WriteNodelist(options.directory, nodelist);
  fdtest::WriteFile(options.directory + "/SETUP.FD",
                    fdtest::EncodeSetup(setupPath, setupPath, setupPath));
  std::printf("Compiled %zu systems into %s (SETUP.FD paths: %s)\n", nodelist.systems.size(),
              options.directory.c_str(), setupPath.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    Compile(*options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fdcompile: %s\n", error.what());
    return 1;
  }
  return 0;
}
