// For the stop tests: kestrel, with a stop signal (SIGTERM) raised in its own process at one step
// of the run's end (app/commit_steps.h), so that the test knows where the stop fell.
//
// Usage: stop_at_step STEP [kestrel's arguments]; STEP is before-commit, committing, committed,
// summarised or cleaned-up. Status 64 for an unknown step.
#include <csignal>
#include <cstring>

#include "app/commit_steps.h"
#include "app/run.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"

namespace {

app::CommitStep gStopAt = app::CommitStep::BeforeCommit;

void StopAt(app::CommitStep step) {
  if (step == gStopAt) std::raise(SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    app::CommitStep step;
  } steps[] = {{"before-commit", app::CommitStep::BeforeCommit},
               {"committing", app::CommitStep::Committing},
               {"committed", app::CommitStep::Committed},
               {"summarised", app::CommitStep::Summarised},
               {"cleaned-up", app::CommitStep::CleanedUp}};
  bool known = false;
  for (const auto& s : steps) {
    if (argc < 2 || std::strcmp(argv[1], s.name) != 0) continue;
    gStopAt = s.step;
    known = true;
  }
  if (!known) return 64;
  platform::ReportWriteFailuresAsErrors();
  platform::HandleStopSignals();
  app::ObserveCommitSteps(StopAt);
  argv[1] = argv[0];
  return app::Run(argc - 1, argv + 1);
}
