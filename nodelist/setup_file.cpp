/*
 * Turns the FD value into a file name, reads one fixed-size block from that file, cuts three path
 * texts out of it and replaces the macros in them. FindSetupFile builds the name for
 * ReadSetupFile, which runs ReadBlock, TakePaths and ExpandPaths in that order, going on only
 * while the status in the shared SetupOutcome is Ok. A step that fails also leaves there the
 * details from which SetupProblemText later words the message. The block is only needed until the
 * texts are copied out, so expansion works on the caller's SetupPaths alone.
 */
#include "nodelist/setup_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "nodelist/allocation.h"
#include "nodelist/decimal.h"
#include "nodelist/layout.h"
#include "platform/platform.h"

namespace fdn {
namespace {

// Counts the NUL, so a path has at most kField - 1 characters. Whole fields of this size are
// copied into SetupPaths and pathAsRead, so their arrays must not be smaller.
constexpr std::size_t kField = kSetupPathField;
constexpr char kSetupName[] = "SETUP.FD";

// Only name is folded to upper case, so known must be given in upper case or it can never match.
bool SameName(const std::string& name, const char* known) {
  if (name.size() != std::strlen(known)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != known[i]) return false;
  }
  return true;
}

std::string Formatted(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string MacroValue(const std::string& name, const char* systemPath, const EnvLookup& env) {
  // The built-in names are tested before the environment, so a variable called YYYY or SYSPATH is
  // never looked up.
  if (SameName(name, "SYSPATH")) return systemPath;
  if (SameName(name, "PADTASK")) {
    std::int16_t task = 0;
    ReadTaskNumber(env("TASK"), task);  // the number the task lock file is named by
    return Formatted("%03u", static_cast<unsigned>(task));
  }
  if (SameName(name, "YYYY")) return Formatted("%u", static_cast<unsigned>(platform::Today().year));
  if (SameName(name, "YY")) {
    return Formatted("%02u", static_cast<unsigned>(platform::Today().year - 1900));
  }
  if (SameName(name, "DD")) return Formatted("%02u", static_cast<unsigned>(platform::Today().day));
  if (SameName(name, "MM")) {
    return Formatted("%02u", static_cast<unsigned>(platform::Today().month));
  }
  const char* value = env(name.c_str());
  // A std::string must not be built from a null pointer, so an unset variable becomes empty text
  // here.
  return value != nullptr ? value : "";
}

// Appends text to the output while room is left; false when something had to be left out.
class Output {
 public:
  Output(char* field, std::size_t limit) : field_(field), limit_(limit) {}
  void Append(const std::string& text) {
    for (char c : text) Append(c);
  }
  void Append(char c) {
    // One byte stays reserved for the NUL: with a limit of 72, 71 characters are stored and the
    // next one only sets cut_. Finish relies on this to write its NUL inside the field.
    if (used_ + 1 >= limit_) {
      cut_ = true;
      return;
    }
    field_[used_++] = c;
  }
  bool Finish() {
    field_[used_] = '\0';
    return !cut_;
  }

 private:
  char* field_;
  std::size_t limit_;
  std::size_t used_ = 0;
  bool cut_ = false;
};

// Copies the text at offset into field; false when it does not end within the field.
bool CopyText(const std::uint8_t* block, std::size_t offset, char* field) {
  // The search covers just the kField bytes at offset, so a missing NUL is noticed before field is
  // touched.
  if (std::memchr(block + offset, 0, kField) == nullptr) return false;
  std::memcpy(field, block + offset, kField);
  return true;
}

bool ExpandInPlace(char* field, const char* systemPath, const EnvLookup& env, SetupOutcome& outcome,
                   const char* pathName) {
  // The result is built in a separate buffer because field is the source text, and for the system
  // path also the SYSPATH value. On failure field therefore still holds the unexpanded text for
  // pathAsRead.
  char expanded[kField];
  if (ExpandPathMacros(field, systemPath, env, expanded, kField)) {
    std::memcpy(field, expanded, kField);
    return true;
  }
  outcome.status = SetupStatus::ExpandedTooLong;
  outcome.pathName = pathName;
  std::memcpy(outcome.pathAsRead, field, kField);
  return false;
}

SetupStatus ReadBlock(const char* fileName, std::uint8_t* block, SetupOutcome& outcome) {
  std::FILE* file = platform::OpenShared(fileName, "rb", platform::Share::DenyWrite);
  if (file == nullptr) {
    // Saved at once, as the second open below may change errno.
    outcome.errorNumber = errno;
    // Refused, yet open to a reader that takes no lock: another process holds it deny-write.
    if (outcome.errorNumber == EACCES) {
      std::FILE* unlocked = platform::OpenShared(fileName, "rb", platform::Share::DenyNone);
      outcome.locked = unlocked != nullptr;
      if (unlocked != nullptr) std::fclose(unlocked);
    }
    return SetupStatus::CannotOpen;
  }
  // The block is read straight into place, without the stream's own buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  // Cleared so that an old value is not reported as the cause; a failed read that sets no errno is
  // reported as EIO. A short count without a stream error just means the file ended early, which
  // is TooShort.
  errno = 0;
  outcome.bytesRead = std::fread(block, 1, kSetupSize, file);
  const bool failed = outcome.bytesRead < kSetupSize && std::ferror(file) != 0;
  outcome.errorNumber = failed ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  if (failed) return SetupStatus::ReadFailed;
  return outcome.bytesRead < kSetupSize ? SetupStatus::TooShort : SetupStatus::Ok;
}

void TakePaths(const std::uint8_t* block, SetupPaths& paths, SetupOutcome& outcome) {
  struct Field {
    std::size_t offset;
    char* field;
    const char* name;
  };
  const Field fields[] = {{kSetupSystemPath, paths.system, "system"},
                          {kSetupNodelistPath, paths.nodelist, "nodelist"},
                          {kSetupSemaphorePath, paths.semaphore, "semaphore"}};
  // Stops at the first text that does not end in its field, so when both the nodelist and
  // semaphore texts are too long, the nodelist one is reported.
  for (const Field& f : fields) {
    if (CopyText(block, f.offset, f.field)) continue;
    outcome.status = SetupStatus::PathTooLong;
    outcome.pathName = f.name;
    return;
  }
}

void ExpandPaths(SetupPaths& paths, const EnvLookup& env, SetupOutcome& outcome) {
  // The system path goes first because the other two take its expanded form as SYSPATH. It is its
  // own SYSPATH here: "$[SYSPATH]X" becomes "$[SYSPATH]XX", as inserted text is not expanded
  // again.
  if (!ExpandInPlace(paths.system, paths.system, env, outcome, "system")) return;
  if (!ExpandInPlace(paths.semaphore, paths.system, env, outcome, "semaphore")) return;
  if (!ExpandInPlace(paths.nodelist, paths.system, env, outcome, "nodelist")) return;
  // Tested after expansion, so that a semaphore path made only of an unset variable's macro also
  // falls back to the system path.
  if (paths.semaphore[0] == '\0') std::memcpy(paths.semaphore, paths.system, kField);
}

}  // namespace

bool ExpandPathMacros(const char* path, const char* systemPath, const EnvLookup& env, char* output,
                      std::size_t limit) {
  // A single pass from left to right; output must not overlap path or systemPath, which are still
  // being read while it is written.
  Output out(output, limit);
  const char* p = path;
  while (*p != '\0') {
    if (p[0] != '$' || p[1] != '[') {
      out.Append(*p++);
      continue;
    }
    const char* name = p + 2;
    // The first ']' ends the name, so "$[A$[B]]" looks up "A$[B" and then copies the last ']' as
    // plain text. Without a ']', end is the closing NUL and the loop stops after this macro.
    const char* close = std::strchr(name, ']');
    const char* end = close != nullptr ? close : name + std::strlen(name);
    out.Append(MacroValue(std::string(name, end), systemPath, env));
    p = close != nullptr ? close + 1 : end;
  }
  return out.Finish();
}

SetupOutcome ReadSetupFile(const char* fileName, SetupPaths& paths, const EnvLookup& env) {
  SetupOutcome outcome;
  std::snprintf(outcome.fileName, sizeof outcome.fileName, "%s", fileName);
  if (std::strlen(fileName) >= sizeof outcome.fileName) {
    outcome.status = SetupStatus::FdTooLong;
    return outcome;
  }
  std::uint8_t* block = AllocateBuffer(kSetupSize);
  if (block == nullptr) {
    outcome.status = SetupStatus::NoMemory;
    return outcome;
  }
  outcome.status = ReadBlock(fileName, block, outcome);
  if (outcome.status == SetupStatus::Ok) TakePaths(block, paths, outcome);
  // Freed whether or not the read succeeded; by now the texts have been copied into paths.
  FreeBuffer(block);
  if (outcome.status == SetupStatus::Ok) ExpandPaths(paths, env, outcome);
  return outcome;
}

SetupOutcome FindSetupFile(const char* fd, SetupPaths& paths, const EnvLookup& env) {
  char name[kField];
  if (fd == nullptr) return ReadSetupFile(kSetupName, paths, env);
  const std::size_t length = std::strlen(fd);
  const bool endsWithSeparator = length > 0 && (fd[length - 1] == '\\' || fd[length - 1] == '/');
  // A '/' for a directory written with slashes only, so the name is written in one form.
  const bool slashes = std::strchr(fd, '/') != nullptr && std::strchr(fd, '\\') == nullptr;
  const char* separator = endsWithSeparator ? "" : slashes ? "/" : "\\";
  // snprintf returns the length the full name needs, so a result of kField or more means it was
  // cut. With 72 bytes, an fd of 62 characters without a final separator just fits: 62 + 1 + 8 =
  // 71.
  const int written = std::snprintf(name, sizeof name, "%s%s%s", fd, separator, kSetupName);
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof name) {
    SetupOutcome outcome;
    outcome.status = SetupStatus::FdTooLong;
    return outcome;
  }
  return ReadSetupFile(name, paths, env);
}

std::string SetupProblemText(const SetupOutcome& outcome) {
  const std::string limit = std::to_string(kField - 1);
  switch (outcome.status) {
    case SetupStatus::Ok:
      return "";
    case SetupStatus::NoMemory:
      return "Unable to allocate memory for SETUP.FD";
    case SetupStatus::CannotOpen:
      return std::string("SETUP.FD must be in the current directory, or pointed to by\n"
                         "an FD environment variable\n") +
             outcome.fileName + ": " +
             (outcome.locked ? "another process is writing it"
                             : platform::ErrorText(outcome.errorNumber));
    case SetupStatus::ReadFailed:
      return std::string(outcome.fileName) +
             " cannot be read: " + platform::ErrorText(outcome.errorNumber);
    case SetupStatus::FdTooLong:
      return "FD environment variable too long for the path of SETUP.FD (" + limit +
             " characters at most)";
    case SetupStatus::TooShort:
      return std::string(outcome.fileName) + " is too short: " +
             std::to_string(outcome.bytesRead) + " of " + std::to_string(kSetupSize) + " bytes";
    case SetupStatus::PathTooLong:
      return std::string(outcome.fileName) + " holds a " + outcome.pathName +
             " path longer than " + limit + " characters";
    case SetupStatus::ExpandedTooLong:
      return std::string("The ") + outcome.pathName + " path " + outcome.pathAsRead + " in " +
             outcome.fileName + " is longer than " + limit + " characters once expanded";
  }
  // The switch has no default, which lets a compiler warn about an unhandled status; this return
  // covers a value outside the enumerators.
  return "";
}

}  // namespace fdn
