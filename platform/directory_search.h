// One search of a directory for two services that each would search it: the look for busy files
// (FirstPlainFile) and the exclusive create of a lock file beside them (CreateExclusive), made
// within microseconds of each other.
#pragma once

#include <string>
#include <vector>

namespace platform {

// While it lives, on the thread that made it, the names that a directory search of
// FirstPlainFile found are kept (the latest search of each directory), and CreateExclusive in
// a kept directory takes them for its search for letter-case variants of the new name instead of
// searching again. The create itself stays exclusive: a file of the exact name made since the
// search still makes it fail with EEXIST; only a letter-case variant made since the search is
// not seen (as one made between a search and the create always could be). Scopes nest; the
// innermost one keeps. Nothing is searched on Windows, whose names carry no case, so nothing is
// kept there.
class SharedDirectorySearch {
 public:
  SharedDirectorySearch();
  ~SharedDirectorySearch();
  SharedDirectorySearch(const SharedDirectorySearch&) = delete;
  SharedDirectorySearch& operator=(const SharedDirectorySearch&) = delete;

  struct Listing {
    std::string dir;                 // the host directory searched
    std::vector<std::string> names;  // its entries
  };

  // The scope in effect on this thread, or null.
  static SharedDirectorySearch* Current();
  // Keeps the listing of its directory, replacing an earlier one of the same directory.
  void Keep(Listing listing);
  // The names kept for the host directory, or null when it was not searched in this scope.
  const std::vector<std::string>* Names(const std::string& dir) const;

 private:
  SharedDirectorySearch* outer_;
  std::vector<Listing> listings_;
};

}  // namespace platform
