// The tool's nodelist object: a page-caching FrontDoorNode that watches the library's error hook
// (nodelist/error_watch.h): errors reported while the nodelist opens are the open's own affair;
// once the open has returned and StartWatching was called, the first error the library reports
// is the run's fault, kept with the file it concerns so the export can stop at it and the tool
// can name it.
#pragma once

#include <cstddef>

#include <kestrel/nodelist/cached_node.h>
#include "nodelist/error_watch.h"

class WatchedNodelist : public fdn::ErrorWatch<FDNCachedNode> {
 public:
  // The export asks for the points of each configured node once. What it asks for again is the
  // upper levels of the address index and the run of pages it stands in, which this budget holds
  // for any index; a larger one would only fill with pages that are not asked for again, each
  // costing the memory it takes and the fault of its first use.
  static constexpr std::size_t kExportBudget = 1u << 20;

  WatchedNodelist() { SetCacheBudget(kExportBudget); }
  // Closes the nodelist (deleting the lock file) as app/stop_cleanup.h says, so a stop never
  // deletes a lock file that is no longer this run's.
  ~WatchedNodelist() override;
};
