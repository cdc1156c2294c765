/*
 * Formats error lines for stderr, with the reason text and the drive state taken from the platform
 * layer.
 */
#include "app/report.h"

#include <cstdio>

#include "platform/platform.h"

void ReportError(const char* text, int errorNumber) {
  std::fprintf(stderr, "%s: %s\n", text, platform::ErrorText(errorNumber));
}

void ReportConfigReadError(const char* path, int errorNumber) {
  std::fprintf(stderr, "Could not read config file %s: %s\n", path, platform::ErrorText(errorNumber));
}

void ShowDriveHint(const char* path) {
  const char drive = platform::UnmappedDrive(path);
  // Zero means no unmapped drive, so callers need not test the path first.
  if (drive == 0) return;
  std::fprintf(stderr,
               "Drive %c: is not mapped; set KESTREL_DRIVE_%c to the directory that holds it\n",
               drive, drive);
}
