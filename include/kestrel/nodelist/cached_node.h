// FDNCachedNode: a nodelist object that keeps the index pages it reads in memory.
//
// Pages of NODELIST.FDX and USERLIST.FDX are served through the held-page hooks of FrontDoorNode
// (the searches read them in place) and its lookup hooks (copied), from a cache bounded by a
// memory budget (kDefaultBudget unless the caller sets another). The cache holds runs: the pages
// of an index file in a stretch of up to kRunBytes, aligned to the run's length in pages. A page
// the cache does not hold is read with one positioned read straight into the run's memory: with
// the rest of its run when the cache can hold the whole file, else with the pages after it, as
// many as recent misses in and beside held runs call for (one page at first, doubling), so that
// walks and searches in address or name order find the next pages already in memory and a few
// scattered searches read little more than they need; the least recently used run makes room for
// a new one. A small budget makes
// the runs shorter (down to a page each), so that it still holds several. Pages read by the
// object itself (the cache declined, for instance because the index file was not open) come in
// through the store hooks.
//
// The cache is emptied by every Close and Open (through OnClose and OnOpen), so that a reopened
// nodelist never answers from pages of the files it had before. A class derived from this one
// that overrides OnClose or OnOpen calls this class's version. Answers are those of the uncached
// object; damaged pages are judged by the page fetch whichever way they came.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kestrel/nodelist/nodelist.h>

class FDNCachedNode : public FrontDoorNode {
 public:
  // Fits the indices of a nodelist of about 100,000 entries, or the pages that walks and searches
  // in order use of any size.
  static constexpr std::size_t kDefaultBudget = 4u << 20;
  // The most bytes one read of the cache takes from an index file.
  static constexpr std::size_t kRunBytes = 32u << 10;

  // Counts since construction.
  struct Counts {
    std::uint64_t lookups = 0;    // pages asked of the cache
    std::uint64_t hits = 0;       // of them answered from memory
    std::uint64_t fileReads = 0;  // positioned reads the cache made
  };

  FDNCachedNode();
  FDNCachedNode(const char* nodelistDirectory, const char* systemDirectory, std::int16_t task);
  FDNCachedNode(const char* nodelistDirectory, const char* systemDirectory, std::uint16_t opts,
                std::int16_t task);
  ~FDNCachedNode() override;

  // Sets the budget in bytes (the runs and the cache's own bookkeeping) and empties the cache.
  // A budget too small for one page caches nothing; every answer is still right.
  void SetCacheBudget(std::size_t bytes);
  std::size_t CacheBudget() const { return budget_; }
  std::size_t CachedPages() const { return pageCount_; }  // pages held, of all runs
  std::size_t CachedBytes() const { return usedBytes_; }
  const Counts& CacheCounts() const { return counts_; }
  void EmptyCache();

  const std::uint8_t* HeldNodelistPage(std::uint32_t page) override;
  const std::uint8_t* HeldUserlistPage(std::uint32_t page) override;
  int LookupNodelistPage(std::uint8_t* buffer, std::uint32_t page) override;
  void StoreNodelistPage(const std::uint8_t* buffer, std::uint32_t page) override;
  int LookupUserlistPage(std::uint8_t* buffer, std::uint32_t page) override;
  void StoreUserlistPage(const std::uint8_t* buffer, std::uint32_t page) override;
  void OnClose() override;
  void OnOpen() override;

 private:
  struct Entry;
  enum Index : std::uint8_t { Nodelist = 0, Userlist = 1 };

  // The page the held-page hook declined last, until the next hook call.
  struct Declined {
    bool set = false;
    Index index = Nodelist;
    std::uint32_t page = 0;
    friend bool operator==(const Declined&, const Declined&) = default;
  };

  const std::uint8_t* Hold(Index index, std::uint32_t page);
  int Lookup(Index index, std::uint8_t* buffer, std::uint32_t page);
  void Store(Index index, const std::uint8_t* buffer, std::uint32_t page);
  void Start();
  const std::uint8_t* ReadRun(Index index, std::uint32_t page, Entry* entry);
  bool WholeRuns(FDNFile& file);
  Entry* Find(Index index, std::uint32_t first) const;
  Entry* NewEntry(Index index, std::uint32_t first);
  std::size_t EntryCost(Index index) const;
  void SetRunLengths();
  void Unlink(Entry* entry);
  void PushNewest(Entry* entry);
  void Detach(Entry* entry);
  void Release(Entry* entry);
  bool EnsureBuckets();

  std::size_t budget_ = kDefaultBudget;
  std::size_t usedBytes_ = 0;
  std::size_t pageCount_ = 0;
  Entry** buckets_ = nullptr;  // chained hash table, bucketCount_ (a power of two) long
  std::size_t bucketCount_ = 0;
  Entry* newest_ = nullptr;  // the recency list, newest to oldest
  Entry* oldest_ = nullptr;
  std::uint32_t pagesPerRun_[2] = {};  // of each index, from the budget; 0 caches nothing
  Declined declined_;
  Counts counts_;
  std::uint32_t readPages_[2] = {};  // the length of each index's last read, in pages
  std::uint8_t* workPages_ = nullptr;  // the pages lent to the searches
};
