/*
 * Keeps one process-wide observer, which is called directly by whoever reports a step.
 */
#include "app/commit_steps.h"

namespace app {
namespace {

CommitObserver gObserver = nullptr;

}  // namespace

void ObserveCommitSteps(CommitObserver observer) { gObserver = observer; }

void ReachCommitStep(CommitStep step) {
  if (gObserver != nullptr) gObserver(step);
}

}  // namespace app
