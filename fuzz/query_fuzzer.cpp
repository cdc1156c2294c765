// kestrel-query as a user runs it, in this process: its run function (query/run.h) on a command
// line from the input, over a nodelist directory from the input, found the ways the program finds
// it (--nodelist and --system, --setup, or SETUP.FD through FD), with its answers written to a
// scratch file that is read back and its messages sent to /dev/null.
//
// Input: control bytes, then the command line (one word a line), then the files of the directory
// (fuzz/fuzz_support.h gives their order). Control bytes: flags; the task number (TASK; 0 leaves
// it unset); the code page (KESTREL_CODEPAGE: 1 437, 2 850, 3 866, 4 1252, 5 "abc", else unset);
// an allocation period (fuzz::FailingAllocations; 0: none); the length SETUP.FD is cut to, in 64
// bytes (0: whole). Flags, bits 0 and 1: where the nodelist is found (0 --nodelist and --system,
// 1 --nodelist alone, 2 --setup, 3 SETUP.FD in the directory FD names); bit 2: the paths on drive
// C: (KESTREL_DRIVE_C); bit 3: the paths in upper case; bit 4: the paths options put before the
// command line rather than after; bit 5: a second allocation rule, failing only the period-th;
// bit 6: --no-lock with the paths options.
//
// So that no input makes the run write outside the scratch directory, the values of the input's
// --setup, --nodelist and --system options (the next word, or after "=") are replaced by paths of
// the scratch directory (an empty value stays empty, one that starts with '!' names a missing
// directory, one of more than 40 characters a path too long); the harness adds its own options
// as the flags say. The run's current directory is a scratch directory too.
//
// Findings: an exit status outside 0 to 125; a usage error with an answer on standard output, or
// a status other than 2 for a command line that does not parse; status 0 with no answer; a --json
// answer that is not one JSON object a line; a task lock file left behind; and an exception out
// of the run (which the program would die of).
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/environment.h"
#include "fuzz/fuzz_support.h"
#include "query/options.h"
#include "query/run.h"
#include "writer/nodelist_writer.h"

namespace {

constexpr std::size_t kMaxWords = 10;

std::uint8_t Byte(std::string_view part, std::size_t i) {
  return i < part.size() ? static_cast<std::uint8_t>(part[i]) : 0;
}

struct Setup {
  Setup() {
    for (const std::string* dir : {&system, &current, &setupDir}) {
      std::filesystem::create_directories(*dir);
    }
    // Drive C: is the scratch directory.
    setenv("KESTREL_DRIVE_C", fuzz::ScratchDir().c_str(), 1);
    SetEnvLookup([this](const char* name) -> const char* {
      const auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    });
    home = open(".", O_RDONLY | O_DIRECTORY);
    // Answers go to a scratch file, read back after each run.
    if (std::freopen((fuzz::ScratchDir() + "query-answer").c_str(), "w+", stdout) == nullptr) {
      fuzz::Finding("cannot open the answer file");
    }
    // Messages go to /dev/null while the run runs; the sanitizers report on a copy of stderr.
    report = dup(2);
    // KESTREL_FUZZ_MESSAGES=1 keeps the run's messages and shows each status, for a look at one
    // input.
    quiet = std::getenv("KESTREL_FUZZ_MESSAGES") != nullptr ? dup(2) : open("/dev/null", O_WRONLY);
    verbose = std::getenv("KESTREL_FUZZ_MESSAGES") != nullptr;
    if (report < 0 || quiet < 0 || home < 0) fuzz::Finding("cannot set the message streams");
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(report)));
  }

  fuzz::NodelistFiles files{fuzz::ScratchDir() + "qnl/"};
  std::string system = fuzz::ScratchDir() + "qsys/";
  std::string current = fuzz::ScratchDir() + "qcwd/";
  std::string setupDir = fuzz::ScratchDir() + "qfd/";
  std::map<std::string, std::string, std::less<>> environment;
  int report = -1;
  int quiet = -1;
  bool verbose = false;
  int home = -1;  // the fuzzer's own current directory, which holds its relative paths
};

// A directory of the scratch directory as the flags name it: a host path, or one on drive C:.
std::string Named(const std::string& hostPath, std::uint8_t flags) {
  std::string path = hostPath;
  if ((flags & 4) != 0) {
    path = "C:\\" + hostPath.substr(fuzz::ScratchDir().size());
    std::replace(path.begin(), path.end(), '/', '\\');
  }
  if ((flags & 8) != 0) {
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return path;
}

// The paths the input's own --setup, --nodelist and --system words are given: the scratch
// directory's, a missing one, or one too long for a DOS path.
struct Paths {
  std::string setupFile, nodelistDir, systemDir, missing, tooLong;
};

// The option of the paths that word names (or starts with "="), or null.
const char* PathOption(std::string_view word) {
  for (const char* option : {"--setup", "--nodelist", "--system"}) {
    const std::string_view name(option);
    if (word.substr(0, name.size()) == name &&
        (word.size() == name.size() || word[name.size()] == '=')) {
      return option;
    }
  }
  return nullptr;
}

// The value that stands for value: empty stays empty, '!' first names a missing path, a value
// longer than 40 characters one too long, any other the option's own scratch path.
std::string Kept(const char* option, std::string_view value, const Paths& paths) {
  if (value.empty()) return "";
  if (value[0] == '!') return paths.missing;
  if (value.size() > 40) return paths.tooLong;
  const std::string_view name(option);
  return name == "--setup"      ? paths.setupFile
         : name == "--nodelist" ? paths.nodelistDir
                                : paths.systemDir;
}

// The command line from the input's lines; the values of path options are put inside the
// scratch directory (Kept). After "--" every word is an argument and stays as it is.
std::vector<std::string> Words(std::string_view text, const Paths& paths) {
  std::vector<std::string> words;
  bool argumentsOnly = false;
  const char* valueOf = nullptr;  // the option whose value the next word is
  while (!text.empty() && words.size() < kMaxWords) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (word.find('\0') != std::string_view::npos) continue;
    if (valueOf != nullptr) {
      words.push_back(Kept(valueOf, word, paths));
      valueOf = nullptr;
      continue;
    }
    if (word == "--") argumentsOnly = true;
    const char* option = argumentsOnly ? nullptr : PathOption(word);
    if (option == nullptr) {
      words.emplace_back(word);
    } else if (word.size() == std::strlen(option)) {
      words.emplace_back(word);
      valueOf = option;
    } else {
      words.push_back(std::string(option) + "=" +
                      Kept(option, word.substr(std::strlen(option) + 1), paths));
    }
  }
  return words;
}

// Whether name is a task lock file: FDNODE, one character, a dot.
bool LockFileName(const std::string& name) {
  if (name.size() < 8 || name[7] != '.') return false;
  std::string head = name.substr(0, 6);
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "FDNODE";
}

void NoLockFileLeft(const std::string& dir) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    const std::string name = entry.path().filename().string();
    if (LockFileName(name)) fuzz::Finding("a task lock file left behind");
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::string TakeAnswer() {
  std::fflush(stdout);
  std::string answer;
  std::rewind(stdout);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdout)) > 0;) {
    answer.append(buffer, got);
  }
  std::rewind(stdout);
  if (ftruncate(fileno(stdout), 0) != 0) fuzz::Finding("cannot empty the answer file");
  return answer;
}

void CheckJson(const std::string& answer) {
  std::string_view rest = answer;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) fuzz::Finding("a JSON answer without its last line feed");
    const nlohmann::json line = nlohmann::json::parse(rest.substr(0, end), nullptr, false);
    if (line.is_discarded() || !line.is_object()) fuzz::Finding("a JSON answer line not an object");
    rest.remove_prefix(end + 1);
  }
}

void SetEnv(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  const std::vector<std::string_view> parts = fuzz::Split(data, size);
  const std::string_view control = parts[0];
  const std::uint8_t flags = Byte(control, 0);
  setup.files.Write(parts, 2);

  // The environment: FD, TASK and the code page.
  setup.environment.clear();
  setup.environment["FD"] = Named(setup.setupDir, flags);
  if (const std::uint8_t task = Byte(control, 1); task != 0) {
    setup.environment["TASK"] = std::to_string(task);
  }
  const char* codePages[] = {nullptr, "437", "850", "866", "1252", "abc"};
  const std::uint8_t codePage = Byte(control, 2);
  SetEnv("KESTREL_CODEPAGE", codePage < std::size(codePages) ? codePages[codePage] : nullptr);

  // SETUP.FD, naming the scratch directories, cut as the input says.
  const std::string nodelistDir = Named(setup.files.dir(), flags);
  const std::string systemDir = Named(setup.system, flags);
  std::vector<std::uint8_t> setupBytes = fdtest::EncodeSetup(systemDir, systemDir, nodelistDir);
  if (const std::size_t cut = std::size_t{Byte(control, 4)} * 64; cut != 0) {
    setupBytes.resize(std::min(cut, setupBytes.size()));
  }
  const std::string setupFile = setup.setupDir + "SETUP.FD";
  fuzz::WriteFile(setupFile, {reinterpret_cast<const char*>(setupBytes.data()), setupBytes.size()});

  // The command line.
  std::vector<std::string> paths;
  switch (flags & 3) {
    case 0:
      paths = {"--nodelist", nodelistDir, "--system=" + systemDir};
      break;
    case 1:
      paths = {"--nodelist=" + nodelistDir};
      break;
    case 2:
      paths = {"--setup", Named(setupFile, flags)};
      break;
    default:
      break;
  }
  if ((flags & 64) != 0) paths.emplace_back("--no-lock");
  const Paths given{Named(setupFile, flags), nodelistDir, systemDir,
                    Named(fuzz::ScratchDir() + "missing/", flags),
                    fuzz::ScratchDir() + std::string(80, 'L') + "/"};
  std::vector<std::string> words = Words(parts.size() > 1 ? parts[1] : "", given);
  words.insert((flags & 16) != 0 ? words.begin() : words.end(), paths.begin(), paths.end());
  words.insert(words.begin(), "kestrel-query");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  query::Options options;
  std::string problem;
  const bool parses = query::ParseOptions(argc, argv.data(), options, problem);

  int status = 0;
  {
    fuzz::FailingAllocations failing(Byte(control, 3), (flags & 32) != 0);
    std::fflush(stderr);
    dup2(setup.quiet, 2);
    if (chdir(setup.current.c_str()) != 0) fuzz::Finding("cannot enter the scratch directory");
    status = query::Run(argc, argv.data());
    if (fchdir(setup.home) != 0) fuzz::Finding("cannot return to the fuzzer's directory");
    std::fflush(stderr);
    dup2(setup.report, 2);
  }
  const std::string answer = TakeAnswer();
  if (setup.verbose)
    std::fprintf(stderr, "status %d, %zu bytes of answer\n", status, answer.size());

  if (status < 0 || status > 125) fuzz::Finding("an exit status outside 0 to 125", status);
  if (!parses) {
    if (status != 2) fuzz::Finding("a command line that does not parse, not status 2", status);
    if (!answer.empty()) fuzz::Finding("a usage error with an answer");
  }
  if (status == 0 && answer.empty()) fuzz::Finding("status 0 without an answer");
  if (parses && options.json && !options.help && !options.version) CheckJson(answer);
  NoLockFileLeft(setup.system);
  NoLockFileLeft(setup.current);
  return 0;
}
