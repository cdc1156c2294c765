// The steps of a run's end, from the commit of the outbound file to the clean-up, for a test that
// must stop the run at one of them (a real stop signal at a known moment). A run without an
// observer passes them by.
#pragma once

namespace app {

enum class CommitStep {
  BeforeCommit,  // the list is written; nothing is held, the earlier list stands
  Committing,    // stops are held; the new list is about to be put in place
  Committed,     // the new list is in place
  Summarised,    // the summary is printed
  CleanedUp,     // the nodelist is closed and its task lock file deleted
};

using CommitObserver = void (*)(CommitStep step);

// The observer told of each step from now on; null for none.
void ObserveCommitSteps(CommitObserver observer);

// Tells the observer, if any, that the run reached step.
void ReachCommitStep(CommitStep step);

}  // namespace app
