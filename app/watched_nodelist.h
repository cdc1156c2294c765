// The tool's nodelist object: a page-caching FrontDoorNode that watches the library's error hook.
//
// Errors reported while the nodelist opens are the open's own affair (a missing optional file, a
// phone file); once the open has returned and StartWatching was called, the first error the
// library reports is the run's fault. It is kept with the file it concerns, as that file stood at
// the moment of the report, so the export can stop at it and the tool can name it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kestrel/nodelist/cached_node.h>

class WatchedNodelist : public FDNCachedNode {
 public:
  // The export asks for the points of each configured node once. What it asks for again is the
  // upper levels of the address index and the run of pages it stands in, which this budget holds
  // for any index; a larger one would only fill with pages that are not asked for again, each
  // costing the memory it takes and the fault of its first use.
  static constexpr std::size_t kExportBudget = 1u << 20;

  WatchedNodelist() { SetCacheBudget(kExportBudget); }
  // Forgets the lock file for the stop signals and closes the nodelist (deleting the lock file)
  // with the stop signals held, so a stop never deletes a lock file that is no longer this run's.
  ~WatchedNodelist() override;

  std::int16_t OnError(std::int16_t code) override;

  // From now on every error reported is a fault; the first one is kept.
  void StartWatching();

  bool Faulted() const { return faultCode_ != 0; }
  std::int16_t FaultCode() const { return faultCode_; }
  const char* FaultPath() const { return faultPath_; }    // empty when the code names no file
  int FaultFileError() const { return faultFileError_; }  // the file's errno then, or 0

 private:
  bool watching_ = false;
  std::int16_t faultCode_ = 0;
  char faultPath_[kFDNPathSize] = {};
  int faultFileError_ = 0;
};
