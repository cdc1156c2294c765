#include "app/setup.h"

#include <cstdlib>
#include <cstring>

#include "app/environment.h"
#include "app/globals.h"
#include "app/report.h"
#include "nodelist/layout.h"
#include "nodelist/setup_file.h"
#include "platform/platform.h"

namespace {

constexpr char kSetupName[] = "SETUP.FD";

// The file name from FD, or SETUP.FD in the current directory; false when it does not fit.
bool BuildFileName(char* name, std::size_t size) {
  const char* fd = Env("FD");
  if (fd == nullptr) {
    std::snprintf(name, size, "%s", kSetupName);
    return true;
  }
  const std::size_t length = std::strlen(fd);
  const bool endsWithSeparator = length > 0 && (fd[length - 1] == '\\' || fd[length - 1] == '/');
  const char* separator = endsWithSeparator ? "" : "\\";
  const int written = std::snprintf(name, size, "%s%s%s", fd, separator, kSetupName);
  return written >= 0 && static_cast<std::size_t>(written) < size;
}

}  // namespace

SetupResult ReadSetupFrom(const char* fileName) {
  static_assert(fdn::kSetupPathField == kPathField);
  SetupResult result;
  std::snprintf(result.fileName, sizeof result.fileName, "%s", fileName);
  if (std::strlen(fileName) >= sizeof result.fileName) {
    result.status = SetupStatus::FdTooLong;
    return result;
  }
  fdn::SetupPaths paths;
  std::memcpy(paths.system, gSystemPath, kPathField);
  std::memcpy(paths.semaphore, gSemaphorePath, kPathField);
  std::memcpy(paths.nodelist, gNodelistPath, kPathField);
  const fdn::SetupOutcome outcome = fdn::ReadSetupFile(fileName, paths, Env);
  std::memcpy(gSystemPath, paths.system, kPathField);
  std::memcpy(gSemaphorePath, paths.semaphore, kPathField);
  std::memcpy(gNodelistPath, paths.nodelist, kPathField);
  result.status = outcome.status;
  result.errorNumber = outcome.errorNumber;
  result.bytesRead = outcome.bytesRead;
  result.pathName = outcome.pathName;
  std::memcpy(result.pathAsRead, outcome.pathAsRead, kPathField);
  return result;
}

SetupResult ReadSetup() {
  char fileName[kPathField];
  if (!BuildFileName(fileName, sizeof fileName)) {
    SetupResult result;
    result.status = SetupStatus::FdTooLong;
    return result;
  }
  return ReadSetupFrom(fileName);
}

void ShowSetupProblem(const SetupResult& result, std::FILE* out) {
  switch (result.status) {
    case SetupStatus::Ok:
      return;
    case SetupStatus::NoMemory:
      std::fputs("\nUnable to allocate memory for SETUP.FD\n", out);
      return;
    case SetupStatus::CannotOpen:
      std::fputs(
          "\nSETUP.FD must be in the current directory, or pointed to by\n"
          "an FD environment variable\n",
          out);
      std::fflush(out);
      ShowDriveHint(result.fileName);
      return;
    case SetupStatus::FdTooLong:
      std::fprintf(
          out,
          "\nFD environment variable too long for the path of SETUP.FD (%zu characters at most)\n",
          kPathField - 1);
      return;
    case SetupStatus::TooShort:
      std::fprintf(out, "\n%s is too short: %zu of %zu bytes\n", result.fileName, result.bytesRead,
                   fdn::kSetupSize);
      return;
    case SetupStatus::PathTooLong:
      std::fprintf(out, "\n%s holds a %s path longer than %zu characters\n", result.fileName,
                   result.pathName, kPathField - 1);
      return;
    case SetupStatus::ExpandedTooLong:
      std::fprintf(out, "\nThe %s path %s is longer than %zu characters once expanded\n",
                   result.pathName, result.pathAsRead, kPathField - 1);
      return;
  }
}

void LoadSetup() {
  const SetupResult result = ReadSetup();
  if (result.status == SetupStatus::Ok) return;
  ShowSetupProblem(result, stdout);
  std::exit(11);
}
