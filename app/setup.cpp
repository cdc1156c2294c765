/*
 * Binds the shared SETUP.FD reader to the tool's environment and turns its outcome into a message
 * and an exit status.
 */
#include "app/setup.h"

#include "app/environment.h"
#include "app/report.h"

SetupResult ReadSetup(fdn::SetupPaths& paths) { return fdn::FindSetupFile(Env("FD"), paths, Env); }

void ShowSetupProblem(const SetupResult& result, std::FILE* out) {
  if (result.status == SetupStatus::Ok) return;
  std::fprintf(out, "\n%s\n", fdn::SetupProblemText(result).c_str());
  // The drive hint is tied to a failed open alone.
  if (result.status != SetupStatus::CannotOpen) return;
  std::fflush(out);
  ShowDriveHint(result.fileName);
}

int LoadSetup(fdn::SetupPaths& paths) {
  const SetupResult result = ReadSetup(paths);
  if (result.status == SetupStatus::Ok) return 0;
  ShowSetupProblem(result, stdout);
  return 11;
}
