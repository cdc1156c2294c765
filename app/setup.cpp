#include "app/setup.h"

#include <cstdlib>
#include <cstring>

#include "app/environment.h"
#include "app/globals.h"
#include "app/path_macros.h"
#include "app/report.h"
#include "nodelist/allocation.h"
#include "nodelist/layout.h"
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

// Copies the text at offset into field; false when it does not end within the field.
bool CopyText(const std::uint8_t* block, std::size_t offset, char* field) {
  const void* end = std::memchr(block + offset, 0, kPathField);
  if (end == nullptr) return false;
  std::memcpy(field, block + offset, kPathField);
  return true;
}

bool ExpandInPlace(char* field, SetupResult& result, const char* pathName) {
  char expanded[kPathField];
  if (ExpandPathMacros(field, expanded, kPathField)) {
    std::memcpy(field, expanded, kPathField);
    return true;
  }
  result.status = SetupStatus::ExpandedTooLong;
  result.pathName = pathName;
  std::memcpy(result.pathAsRead, field, kPathField);
  return false;
}

SetupStatus ReadBlock(const char* fileName, std::uint8_t* block, SetupResult& result) {
  std::FILE* file = platform::OpenShared(fileName, "rb", platform::Share::DenyWrite);
  if (file == nullptr) return SetupStatus::CannotOpen;
  result.bytesRead = std::fread(block, 1, fdn::kSetupSize, file);
  std::fclose(file);
  return result.bytesRead < fdn::kSetupSize ? SetupStatus::TooShort : SetupStatus::Ok;
}

void TakePaths(const std::uint8_t* block, SetupResult& result) {
  struct Field {
    std::size_t offset;
    char* field;
    const char* name;
  };
  const Field fields[] = {{fdn::kSetupSystemPath, gSystemPath, "system"},
                          {fdn::kSetupNodelistPath, gNodelistPath, "nodelist"},
                          {fdn::kSetupSemaphorePath, gSemaphorePath, "semaphore"}};
  for (const Field& f : fields) {
    if (CopyText(block, f.offset, f.field)) continue;
    result.status = SetupStatus::PathTooLong;
    result.pathName = f.name;
    return;
  }
}

void ExpandPaths(SetupResult& result) {
  if (!ExpandInPlace(gSystemPath, result, "system")) return;
  if (!ExpandInPlace(gSemaphorePath, result, "semaphore")) return;
  if (!ExpandInPlace(gNodelistPath, result, "nodelist")) return;
  if (gSemaphorePath[0] == '\0') std::memcpy(gSemaphorePath, gSystemPath, kPathField);
}

}  // namespace

SetupResult ReadSetup() {
  static_assert(fdn::kSetupPathField == kPathField);
  SetupResult result;
  std::uint8_t* block = fdn::AllocateBuffer(fdn::kSetupSize);
  if (block == nullptr) {
    result.status = SetupStatus::NoMemory;
    return result;
  }
  if (!BuildFileName(result.fileName, sizeof result.fileName)) {
    result.status = SetupStatus::FdTooLong;
  } else {
    result.status = ReadBlock(result.fileName, block, result);
  }
  if (result.status == SetupStatus::Ok) TakePaths(block, result);
  fdn::FreeBuffer(block);
  if (result.status == SetupStatus::Ok) ExpandPaths(result);
  return result;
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
