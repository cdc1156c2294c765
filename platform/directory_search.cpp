/*
 * Keeps a stack of scopes for each thread: the constructor saves the current scope in outer_ and
 * the destructor puts it back, so scopes must end on their own thread, in the reverse order of
 * their start.
 */
#include "platform/directory_search.h"

#include <utility>

namespace platform {
namespace {

thread_local SharedDirectorySearch* tCurrent = nullptr;

}  // namespace

SharedDirectorySearch::SharedDirectorySearch() : outer_(tCurrent) { tCurrent = this; }

SharedDirectorySearch::~SharedDirectorySearch() { tCurrent = outer_; }

SharedDirectorySearch* SharedDirectorySearch::Current() { return tCurrent; }

void SharedDirectorySearch::Keep(Listing listing) {
  for (Listing& kept : listings_) {
    if (kept.dir == listing.dir) {
      kept = std::move(listing);
      return;
    }
  }
  listings_.push_back(std::move(listing));
}

// The pointer holds until the next Keep, which may replace or move the listings, or the end of the
// scope.
const std::vector<std::string>* SharedDirectorySearch::Names(const std::string& dir) const {
  for (const Listing& kept : listings_) {
    if (kept.dir == dir) return &kept.names;
  }
  return nullptr;
}

}  // namespace platform
