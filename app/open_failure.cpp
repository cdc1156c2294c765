/*
 * Flushes the report on out before the drive hints go to stderr, so that a console showing both
 * streams keeps them in that order.
 */
#include "app/open_failure.h"

#include "app/nodelist_error.h"
#include "app/report.h"
#include "platform/platform.h"

void ShowOpenFailure(const FrontDoorNode& nodelist, const char* nodelistPath,
                     const char* semaphorePath, std::FILE* out) {
  std::fputs("\nError opening nodelist indices.", out);
  ShowNodelistError(out, nodelist, nodelist.GetError());
  std::fflush(out);
  ShowDriveHint(nodelistPath);
  if (platform::UnmappedDrive(semaphorePath) != platform::UnmappedDrive(nodelistPath)) {
    ShowDriveHint(semaphorePath);
  }
}
