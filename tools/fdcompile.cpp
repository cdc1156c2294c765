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
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel_version.h"
#include "testing/nodelist_writer.h"
#include "tools/input_file.h"

namespace {

constexpr std::size_t kMaxSetupPath = 71;  // SETUP.FD path fields hold 71 characters

const char kUsage[] =
    "Usage: fdcompile [--points FILE] [--setup-path PATH] [--extension NNN] NODELIST DIR\n"
    "       fdcompile --help | -h | --version\n"
    "\n"
    "Compiles the text NODELIST (and the point list FILE) into the FrontDoor directory DIR\n"
    "and writes DIR/SETUP.FD. Its system, semaphore and nodelist paths are PATH (a DOS path\n"
    "such as C:\\FD\\, or a host path), by default DIR as an absolute path.\n"
    "NNN is the raw nodelist's extension (NODELIST.NNN), by default the three digits ending\n"
    "NODELIST's own name, or 001. NODELIST and FILE may be pipes (<(zcat NODELIST.Z)).\n"
    "\n"
    "Exit status: 0 compiled, 1 an input or DIR refused (the reason is named), 2 a usage\n"
    "error.\n";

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

// The fields of one line, as views into it: n commas give n + 1 fields.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

bool EqualsIgnoringCase(std::string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return i == a.size() && b[i] == '\0';
}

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

std::uint32_t ParseSpeed(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'), 0xFFFFFFFFu);
  }
  return static_cast<std::uint32_t>(value);
}

// The whole text of an input file (a pipe or /dev/stdin as well as a regular file).
std::string ReadText(const std::string& path) {
  std::string text, problem;
  if (!fdcompile::ReadInputFile(path, text, problem))
    throw CompileError(path + ": cannot be read: " + problem);
  return text;
}

// Calls take(number, line) for every line of text without its CR/LF and end-of-file marks;
// comment lines and empty lines are skipped.
template <class Take>
void ForEachLine(std::string_view text, Take take) {
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\x1a')) line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    take(number, line);
  }
}

std::size_t CountLines(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// The systems and the texts their records are made of.
class SystemList {
 public:
  // The record text of a line: its fields from the system name on. The speed is written as the
  // number it reads as, then a comma and the flags (the fields after the speed) unless they are
  // empty; a line already in that form is used as it stands.
  std::string_view RecordText(const std::vector<std::string_view>& fields, std::string_view line,
                              const std::string& file, int number) {
    if (fields.size() < 7) Fail(file, number, "expected at least 7 comma-separated fields");
    const std::string speed = std::to_string(ParseSpeed(fields[6]));
    const bool emptyFlags = fields.size() == 8 && fields[7].empty();
    const std::size_t start = static_cast<std::size_t>(fields[2].data() - line.data());
    if (speed == fields[6] && !emptyFlags) return line.substr(start);
    std::string text;
    for (std::size_t i = 2; i < 6; ++i) {
      text.append(fields[i]);
      text += ',';
    }
    text += speed;
    if (fields.size() > 7 && !emptyFlags) {
      const std::size_t flags = static_cast<std::size_t>(fields[7].data() - line.data());
      text += ',';
      text.append(line.substr(flags));
    }
    rebuilt_.push_back(std::move(text));
    return rebuilt_.back();
  }

  std::vector<fdtest::LineSystem> systems;

 private:
  std::deque<std::string> rebuilt_;
};

std::uint16_t NumberField(const std::vector<std::string_view>& fields, const std::string& file,
                          int line) {
  std::optional<std::uint16_t> number = fields.size() > 1 ? ParseNumber(fields[1]) : std::nullopt;
  if (!number) Fail(file, line, "the number field is not a number from 0 to 65535");
  return *number;
}

void ReadNodelist(const std::string& path, std::string_view text, SystemList& list) {
  std::optional<std::uint16_t> zone;
  std::optional<std::uint16_t> net;
  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    const std::uint16_t number = NumberField(fields, path, lineNumber);
    const std::string_view record = list.RecordText(fields, line, path, lineNumber);
    const std::string_view keyword = fields[0];
    fdtest::Address address;
    if (EqualsIgnoringCase(keyword, "Zone")) {
      zone = number;
      net = number;
      address = {*zone, *net, 0, 0};
    } else if (EqualsIgnoringCase(keyword, "Region") || EqualsIgnoringCase(keyword, "Host")) {
      if (!zone) Fail(path, lineNumber, "a net before any Zone line");
      net = number;
      address = {*zone, *net, 0, 0};
    } else if (keyword.empty() || EqualsIgnoringCase(keyword, "Hub") ||
               EqualsIgnoringCase(keyword, "Pvt") || EqualsIgnoringCase(keyword, "Hold") ||
               EqualsIgnoringCase(keyword, "Down")) {
      if (!zone || !net) Fail(path, lineNumber, "a node before any Zone or Host line");
      address = {*zone, *net, number, 0};
    } else {
      Fail(path, lineNumber, "unknown keyword \"" + std::string(keyword) + "\"");
    }
    list.systems.push_back({address, fdtest::Source::Raw, record});
  });
}

// "z:n/f" of a Boss line.
std::optional<fdtest::Address> ParseBoss(std::string_view text) {
  std::size_t colon = text.find(':');
  std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
    return std::nullopt;
  auto zone = ParseNumber(text.substr(0, colon));
  auto net = ParseNumber(text.substr(colon + 1, slash - colon - 1));
  auto node = ParseNumber(text.substr(slash + 1));
  if (!zone || !net || !node) return std::nullopt;
  return fdtest::Address{*zone, *net, *node, 0};
}

void ReadPoints(const std::string& path, std::string_view text, SystemList& list) {
  std::optional<fdtest::Address> boss;
  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    const std::string_view keyword = fields.empty() ? std::string_view{} : fields[0];
    if (EqualsIgnoringCase(keyword, "Boss")) {
      boss = fields.size() == 2 ? ParseBoss(fields[1]) : std::nullopt;
      if (!boss) Fail(path, lineNumber, "a Boss line must read Boss,zone:net/node");
      return;
    }
    if (!keyword.empty() && !EqualsIgnoringCase(keyword, "Point"))
      Fail(path, lineNumber, "unknown keyword \"" + std::string(keyword) + "\"");
    if (!boss) Fail(path, lineNumber, "a point before any Boss line");
    const std::uint16_t number = NumberField(fields, path, lineNumber);
    if (number == 0) Fail(path, lineNumber, "point number 0 is the node itself");
    const std::string_view record = list.RecordText(fields, line, path, lineNumber);
    fdtest::Address address = *boss;
    address.point = number;
    list.systems.push_back({address, fdtest::Source::PointPvt, record});
  });
}

void SortAndCheck(std::vector<fdtest::LineSystem>& systems) {
  const auto key = [](const fdtest::Address& a) {
    return std::uint64_t{a.zone} << 48 | std::uint64_t{a.net} << 32 | std::uint64_t{a.node} << 16 |
           a.point;
  };
  const auto before = [&key](const fdtest::LineSystem& a, const fdtest::LineSystem& b) {
    return key(a.address) < key(b.address);
  };
  // A list in address order already (a nodelist without points) is not sorted again.
  if (!std::is_sorted(systems.begin(), systems.end(), before)) {
    std::sort(systems.begin(), systems.end(), before);
  }
  for (std::size_t i = 1; i < systems.size(); ++i) {
    if (systems[i].address != systems[i - 1].address) continue;
    const fdtest::Address& a = systems[i].address;
    throw CompileError("address " + std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" +
                       std::to_string(a.node) + "." + std::to_string(a.point) + " is listed twice");
  }
}

// A text data file too large for the offsets of record references gives its records to
// FDNODE.FDA, whose references count records.
void MoveLargeTextFiles(std::vector<fdtest::LineSystem>& systems) {
  for (fdtest::Source source : {fdtest::Source::Raw, fdtest::Source::PointPvt}) {
    if (fdtest::TextFileSize(systems, source) <= fdtest::kTextFileLimit) continue;
    std::size_t moved = 0;
    for (fdtest::LineSystem& s : systems) {
      if (s.source != source) continue;
      s.source = fdtest::Source::NodeFda;
      ++moved;
    }
    std::printf(
        "%s would pass %zu bytes, the most a record reference can address: its %zu "
        "records go to FDNODE.FDA\n",
        source == fdtest::Source::Raw ? "The raw nodelist" : "FDPOINT.PVT", fdtest::kTextFileLimit,
        moved);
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
    } else if (!TakeValue(argument, "--points", i, argc, argv, options.points, line.problem) &&
               !TakeValue(argument, "--setup-path", i, argc, argv, options.setupPath,
                          line.problem) &&
               !TakeValue(argument, "--extension", i, argc, argv, options.extension,
                          line.problem)) {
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

void Compile(const Options& options) {
  const std::string nodelistText = ReadText(options.nodelist);
  const std::string pointsText = options.points.empty() ? std::string() : ReadText(options.points);
  SystemList list;
  list.systems.reserve(CountLines(nodelistText) + CountLines(pointsText));
  ReadNodelist(options.nodelist, nodelistText, list);
  if (!options.points.empty()) ReadPoints(options.points, pointsText, list);
  if (list.systems.empty()) throw CompileError(options.nodelist + ": lists no systems");
  SortAndCheck(list.systems);
  MoveLargeTextFiles(list.systems);
  std::string setupPath = SetupPath(options);

  fdtest::LargeNodelist nodelist;
  nodelist.systems = std::move(list.systems);
  nodelist.extension = options.extension;
  fdtest::WriteLargeNodelist(options.directory, nodelist);
  fdtest::WriteFile(options.directory + "/SETUP.FD",
                    fdtest::EncodeSetup(setupPath, setupPath, setupPath));
  std::printf("Compiled %zu systems into %s (SETUP.FD paths: %s)\n", nodelist.systems.size(),
              options.directory.c_str(), setupPath.c_str());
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
    Compile(line.options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fdcompile: %s\n", error.what());
    return 1;
  }
  return 0;
}
