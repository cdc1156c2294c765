// The tool's configuration loop and its SETUP.FD reading, with path macros expanded from an
// environment the input gives. The System lines export from a nodelist made once by the
// project's writer.
//
// Input: SETUP.FD, then the environment (NAME=VALUE lines; FD, when given, is taken inside the
// scratch directory), then the configuration file, each part after the marker. So that no input
// can write outside the scratch directory, the value of an Outbound line is kept to a plain file
// name on drive C:, which is mapped to the scratch directory: the value's first two characters
// become "C:", every other character but letters, digits, blank, '.', '-' and '_' becomes '_',
// and a value of one character a blank.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/config_file.h"
#include "app/driver.h"
#include "app/environment.h"
#include "app/export.h"
#include "app/run.h"
#include "app/path_macros.h"
#include "app/setup.h"
#include "fuzz/fuzz_support.h"
#include "writer/nodelist_writer.h"

namespace {

struct Setup {
  Setup() {
    fdtest::Nodelist list;
    const std::uint16_t nodes[] = {101, 102};
    for (std::uint16_t n : nodes) {
      list.systems.push_back({.address = {2, 250, n, 0}, .sysop = "Boss_" + std::to_string(n)});
      for (std::uint16_t p = 1; p <= 3; ++p) {
        list.systems.push_back(
            {.address = {2, 250, n, p},
             .source = p == 2 ? fdtest::Source::PointPvt : fdtest::Source::Raw,
             .sysop = "Point_" + std::to_string(p) + "_Of_" + std::to_string(n)});
      }
    }
    std::filesystem::create_directories(nodelist);
    std::filesystem::create_directories(work);
    fdtest::WriteNodelist(nodelist, list);
    watched.SetNodelistDir(nodelist.c_str());
    watched.options = static_cast<std::uint16_t>(watched.options | FrontDoorNode::NoLockFile);
    if (watched.Open() != 1) fuzz::Finding("the writer's directory does not open");
    // Outbound values are kept to names on drive C:, which is the work directory.
    setenv("KESTREL_DRIVE_C", work.c_str(), 1);
    console = std::fopen("/dev/null", "w");
    // The export prints its progress on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) fuzz::Finding("no /dev/null");
    SetEnvLookup([this](const char* name) -> const char* {
      const auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    });
  }
  std::string nodelist = fuzz::ScratchDir() + "nodelist/";
  std::string work = fuzz::ScratchDir() + "config/";
  std::map<std::string, std::string, std::less<>> environment;
  std::FILE* console = nullptr;
  WatchedNodelist watched;
};

void TakeEnvironment(Setup& setup, std::string_view text) {
  setup.environment.clear();
  setup.environment["FD"] = setup.work;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string name(line.substr(0, equals));
    std::string value(line.substr(equals + 1));
    if (name.find('\0') != std::string::npos) continue;
    if (name == "FD") value = setup.work + value;
    setup.environment[name] = value;
  }
}

// Entries of the nodelist made for the run: two nodes, each with three points.
constexpr std::uint32_t kEntries = 8;

// The export of one System line, which walks the points of its node: a walk that reports more
// lines than the nodelist has entries is a finding.
std::uint32_t CheckedExport(WatchedNodelist& nodelist, const char* systemValue,
                            std::FILE* outbound) {
  const std::uint32_t lines = ExportSystem(nodelist, systemValue, outbound);
  if (lines > kEntries) fuzz::Finding("export past the entries of its nodelist", lines);
  return lines;
}

bool PlainNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '.' || c == '-' || c == '_';
}

// The configuration as the loop will read it (pieces of at most 79 characters, each up to and
// including a line feed), with every Outbound value made a plain file name of the same length.
std::string KeepOutboundInside(std::string_view text) {
  std::string kept(text);
  std::size_t start = 0;
  while (start < kept.size()) {
    std::size_t end = start;
    while (end < kept.size() && end - start < kLineField - 1) {
      if (kept[end++] == '\n') break;
    }
    char line[kLineField] = {};
    std::memcpy(line, kept.data() + start, end - start);
    const char* value = nullptr;
    if (ClassifyLine(line, &value) == LineKind::Outbound) {
      const std::size_t first = start + static_cast<std::size_t>(value - line);
      std::size_t last = first;
      while (last < end && kept[last] != '\r' && kept[last] != '\n' && kept[last] != '\0') {
        if (!PlainNameCharacter(kept[last])) kept[last] = '_';
        ++last;
      }
      if (last - first == 1) kept[first] = ' ';
      if (last - first >= 2) {
        kept[first] = 'C';
        kept[first + 1] = ':';
      }
    }
    start = end;
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  const std::vector<std::string_view> parts = fuzz::Split(data, size);
  const std::string setupPath = setup.work + "SETUP.FD";
  fuzz::WriteFile(setupPath, parts[0]);
  TakeEnvironment(setup, parts.size() > 1 ? parts[1] : std::string_view{});

  fdn::SetupPaths paths;
  const SetupResult result = ReadSetup(paths);
  if (result.status != SetupStatus::Ok) ShowSetupProblem(result, setup.console);
  TaskFromEnvironment();
  for (const auto& [name, value] : setup.environment) {
    for (std::size_t limit : {std::size_t{1}, std::size_t{8}, app::kPathField}) {
      char expanded[app::kPathField];
      ExpandPathMacros(value.c_str(), paths.system, expanded, limit);
    }
  }

  const std::string configPath = setup.work + "KESTREL.CFG";
  fuzz::WriteFile(configPath, KeepOutboundInside(parts.size() > 2 ? parts[2] : ""));
  std::FILE* config = std::fopen(configPath.c_str(), "rb");
  if (config == nullptr) fuzz::Finding("cannot read the scratch configuration");
  ConfigRun run;
  RunConfigLoop(
      config, run,
      [](const char* systemValue, std::FILE* outbound) {
        return CheckedExport(setup.watched, systemValue, outbound);
      },
      setup.console);
  std::fclose(config);
  CloseOutbound(run);
  if (run.outboundPath[0] != '\0' && std::strpbrk(run.outboundPath + 2, "/\\:") != nullptr) {
    fuzz::Finding("an outbound path outside the scratch directory");
  }
  // Whatever the run created in the work directory goes; the next input writes its own files.
  for (const auto& entry : std::filesystem::directory_iterator(setup.work)) {
    const std::string name = entry.path().filename().string();
    if (name != "SETUP.FD" && name != "KESTREL.CFG") std::filesystem::remove_all(entry.path());
  }
  return 0;
}
