// The page cache of FDNCachedNode.
//
// Each cached run is one entry: its index file, the number of its first page, which of its pages
// it holds (a bit each), its bytes, its place in a chained hash table and in the recency list
// (newest to oldest). An entry costs its run's bytes and its links; the budget bounds the sum. A
// new run that does not fit pushes out the oldest runs until it does. A miss reads pages into the
// entry of the run around the page asked for (aligned to the run's length in the file) with one
// positioned read, keeps every whole page of it, and makes the run the newest:
//  - an index file that a quarter of the budget holds is read in whole runs, since all of it
//    will be read anyway;
//  - in a larger one the read starts with the page asked for, one page long, and doubles in
//    length (up to the rest of the run) with every miss in or beside a run that is held, as a
//    walk or a run of searches in order asks for them; a miss far from every held run starts
//    small again. So a few searches read about the pages they need, and a long walk reads whole
//    runs after a few misses.
// All memory is taken without exceptions: when it cannot be had, the cache declines and the page
// is read as without a cache. The object lends the searches a work page of each index, so that a
// search takes no memory of its own.
#include <kestrel/nodelist/cached_node.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "nodelist/allocation.h"
#include "nodelist/layout.h"

struct FDNCachedNode::Entry {
  Entry* chain;  // next entry of the same hash bucket
  Entry* newer;
  Entry* older;
  std::uint64_t held;  // bit k: page first + k is held
  std::uint32_t first;
  Index index;

  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

namespace {

// A run's pages are told apart by the bits of Entry::held.
constexpr std::uint32_t kMostPagesPerRun = 64;
// A budget holds at least this many runs where it can, so that a descent and the walk after it
// do not push each other out.
constexpr std::size_t kFewestRuns = 8;

std::size_t PageSizeOf(std::uint8_t index) {
  return index == 0 ? fdn::kNodelistPageSize : fdn::kUserlistPageSize;
}

std::size_t BucketOf(std::uint8_t index, std::uint32_t first, std::size_t bucketCount) {
  const std::uint64_t key = std::uint64_t{first} << 1 | index;
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (bucketCount - 1);
}

// Copies a page. With the page's size known, a compiler copies its few hundred bytes with a
// string instruction that some processors start slowly, where the C library's copy is several
// times faster; the size is read back through a volatile so that the library's copy is used.
void CopyPage(std::uint8_t* to, const std::uint8_t* from, std::size_t size) {
  const volatile std::size_t bytes = size;
  std::memcpy(to, from, bytes);
}

// The pages from <= k < from + count of a run, page 0 of the file (its header, never looked up)
// left out.
std::uint64_t PagesFrom(std::uint32_t from, std::uint32_t count, std::uint32_t first) {
  const std::uint64_t pages = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  const std::uint64_t bits = from >= 64 ? 0 : pages << from;
  return first == 0 ? bits & ~std::uint64_t{1} : bits;
}

std::uint64_t PageBit(std::uint32_t k) { return k >= 64 ? 0 : std::uint64_t{1} << k; }

// The first read of a page far from every held run.
constexpr std::uint32_t kFirstReadPages = 1;

}  // namespace

FDNCachedNode::FDNCachedNode() { Start(); }

FDNCachedNode::FDNCachedNode(const char* nodelistDirectory, const char* systemDirectory,
                             std::int16_t task)
    : FrontDoorNode(nodelistDirectory, systemDirectory, task) {
  Start();
}

FDNCachedNode::FDNCachedNode(const char* nodelistDirectory, const char* systemDirectory,
                             std::uint16_t opts, std::int16_t task)
    : FrontDoorNode(nodelistDirectory, systemDirectory, opts, task) {
  Start();
}

FDNCachedNode::~FDNCachedNode() {
  EmptyCache();
  delete[] buckets_;
  LendWorkPages(nullptr, nullptr);
  ::operator delete(workPages_);
}

// The work pages lent to the searches, one block for both indices; without memory each search
// takes its own as in the uncached object.
void FDNCachedNode::Start() {
  SetRunLengths();
  workPages_ = static_cast<std::uint8_t*>(
      ::operator new(fdn::kNodelistPageSize + fdn::kUserlistPageSize, std::nothrow));
  if (workPages_ == nullptr) return;
  std::memset(workPages_, 0, fdn::kNodelistPageSize + fdn::kUserlistPageSize);
  LendWorkPages(workPages_, workPages_ + fdn::kNodelistPageSize);
}

void FDNCachedNode::SetCacheBudget(std::size_t bytes) {
  EmptyCache();
  delete[] buckets_;
  buckets_ = nullptr;
  bucketCount_ = 0;
  budget_ = bytes;
  SetRunLengths();
}

// Runs of up to kRunBytes, shorter where the budget would hold fewer than kFewestRuns of them,
// and none where it holds no page at all.
void FDNCachedNode::SetRunLengths() {
  for (Index index : {Nodelist, Userlist}) {
    const std::size_t pageSize = PageSizeOf(index);
    std::uint32_t pages = 0;
    if (budget_ >= sizeof(Entry) + pageSize) {
      const std::size_t share = budget_ / kFewestRuns;
      const std::size_t fit = share > sizeof(Entry) ? (share - sizeof(Entry)) / pageSize : 0;
      const std::size_t most = std::min<std::size_t>(kRunBytes / pageSize, kMostPagesPerRun);
      pages = static_cast<std::uint32_t>(std::max<std::size_t>(1, std::min(fit, most)));
    }
    pagesPerRun_[index] = pages;
  }
}

std::size_t FDNCachedNode::EntryCost(Index index) const {
  return sizeof(Entry) + std::size_t{pagesPerRun_[index]} * PageSizeOf(index);
}

void FDNCachedNode::EmptyCache() {
  while (oldest_ != nullptr) Release(oldest_);
}

// --- Hooks -------------------------------------------------------------------------------------

const std::uint8_t* FDNCachedNode::HeldNodelistPage(std::uint32_t page) {
  return Hold(Nodelist, page);
}

const std::uint8_t* FDNCachedNode::HeldUserlistPage(std::uint32_t page) {
  return Hold(Userlist, page);
}

int FDNCachedNode::LookupNodelistPage(std::uint8_t* buffer, std::uint32_t page) {
  return Lookup(Nodelist, buffer, page);
}

void FDNCachedNode::StoreNodelistPage(const std::uint8_t* buffer, std::uint32_t page) {
  Store(Nodelist, buffer, page);
}

int FDNCachedNode::LookupUserlistPage(std::uint8_t* buffer, std::uint32_t page) {
  return Lookup(Userlist, buffer, page);
}

void FDNCachedNode::StoreUserlistPage(const std::uint8_t* buffer, std::uint32_t page) {
  Store(Userlist, buffer, page);
}

void FDNCachedNode::OnClose() {
  EmptyCache();
  FrontDoorNode::OnClose();
}

void FDNCachedNode::OnOpen() {
  EmptyCache();
  FrontDoorNode::OnOpen();
}

// --- Hold, lookup and store --------------------------------------------------------------------

const std::uint8_t* FDNCachedNode::Hold(Index index, std::uint32_t page) {
  declined_ = {};
  ++counts_.lookups;
  const std::uint32_t perRun = pagesPerRun_[index];
  const std::uint8_t* bytes = nullptr;
  if (perRun != 0) {
    const std::uint32_t slot = page % perRun;
    const std::uint32_t first = page - slot;
    // Walks and searches mostly ask for a page of the run they asked of last.
    Entry* entry = newest_ != nullptr && newest_->first == first && newest_->index == index
                       ? newest_
                       : Find(index, first);
    if (entry != nullptr && (entry->held >> slot & 1) != 0) {
      ++counts_.hits;
      if (entry != newest_) {
        Unlink(entry);
        PushNewest(entry);
      }
      return entry->bytes() + std::size_t{slot} * PageSizeOf(index);
    }
    bytes = ReadRun(index, page, entry);
  }
  if (bytes == nullptr) declined_ = {true, index, page};
  return bytes;
}

// The page fetch asks the held-page hook first and the lookup hook only when that declined: a
// page just declined is declined again at once, neither counted nor tried twice.
int FDNCachedNode::Lookup(Index index, std::uint8_t* buffer, std::uint32_t page) {
  const Declined asked{true, index, page};
  if (declined_ == asked) {
    declined_ = {};
    return 0;
  }
  const std::uint8_t* bytes = Hold(index, page);
  declined_ = {};
  if (bytes == nullptr) return 0;
  CopyPage(buffer, bytes, PageSizeOf(index));
  return 1;
}

void FDNCachedNode::Store(Index index, const std::uint8_t* buffer, std::uint32_t page) {
  declined_ = {};
  ForgetHeldPage();
  const std::uint32_t perRun = pagesPerRun_[index];
  if (perRun == 0) return;
  const std::uint32_t slot = page % perRun;
  Entry* entry = Find(index, page - slot);
  if (entry != nullptr) {
    Unlink(entry);
  } else {
    entry = NewEntry(index, page - slot);
    if (entry == nullptr) return;
  }
  CopyPage(entry->bytes() + std::size_t{slot} * PageSizeOf(index), buffer, PageSizeOf(index));
  const std::uint64_t bit = std::uint64_t{1} << slot;
  if ((entry->held & bit) == 0) ++pageCount_;
  entry->held |= bit;
  PushNewest(entry);
}

// Reads pages of the run that holds page into its entry (entry, or a new one when null), from
// page on (the whole run in whole-run reading), keeps their whole pages, and answers page's bytes
// there. Null when page was not read whole (the index file is not open, the file ends before it,
// no memory for the run): the object then reads the page itself.
const std::uint8_t* FDNCachedNode::ReadRun(Index index, std::uint32_t page, Entry* entry) {
  FDNFile& file = index == Nodelist ? nodelistIdx : userlistIdx;
  if (file.stream == nullptr) return nullptr;
  const std::size_t pageSize = PageSizeOf(index);
  const std::uint32_t perRun = pagesPerRun_[index];
  const std::uint32_t first = page - page % perRun;
  std::uint32_t from = 0;
  std::uint32_t count = perRun;
  if (!WholeRuns(file)) {
    const bool near = entry != nullptr || (first >= perRun && Find(index, first - perRun)) ||
                      Find(index, first + perRun) != nullptr;
    std::uint32_t& length = readPages_[index];
    length = near ? std::min(perRun, std::max(kFirstReadPages, length * 2)) : kFirstReadPages;
    from = page - first;
    count = std::min(length, perRun - from);
  }
  if (entry == nullptr) {
    entry = NewEntry(index, first);
    if (entry == nullptr) return nullptr;
  } else {
    Unlink(entry);
  }
  ForgetHeldPage();
  ++counts_.fileReads;
  const std::uint64_t at = std::uint64_t{first + from} * pageSize;
  std::size_t length = std::size_t{count} * pageSize;
  // A run that would reach past the end the open saw asks for the bytes up to it only, so that
  // one read gets them all and none is needed to find the end.
  const std::int32_t end = file.SizeAtOpen();
  if (end >= 0 && at < static_cast<std::uint64_t>(end) &&
      static_cast<std::uint64_t>(end) - at < length) {
    length = static_cast<std::size_t>(static_cast<std::uint64_t>(end) - at);
  }
  const std::size_t got =
      file.ReadSomeAt(at, entry->bytes() + std::size_t{from} * pageSize, length);
  // The pages read whole are held now; a page the read cut short lost its old bytes.
  const auto whole = static_cast<std::uint32_t>(got / pageSize);
  std::uint64_t held = entry->held | PagesFrom(from, whole, first);
  if (got % pageSize != 0) held &= ~PageBit(from + whole);
  pageCount_ += static_cast<std::size_t>(std::popcount(held));
  pageCount_ -= static_cast<std::size_t>(std::popcount(entry->held));
  entry->held = held;
  if (held == 0) {
    Release(entry);
    return nullptr;
  }
  PushNewest(entry);
  const std::uint32_t slot = page - first;
  if ((held >> slot & 1) == 0) return nullptr;
  return entry->bytes() + std::size_t{slot} * pageSize;
}

// True when a quarter of the budget holds the whole index file (its size known).
bool FDNCachedNode::WholeRuns(FDNFile& file) {
  const std::int32_t size = file.SizeAtOpen();
  return size >= 0 && static_cast<std::size_t>(size) <= budget_ / 4;
}

// --- Entries -----------------------------------------------------------------------------------

FDNCachedNode::Entry* FDNCachedNode::Find(Index index, std::uint32_t first) const {
  if (buckets_ == nullptr) return nullptr;
  for (Entry* e = buckets_[BucketOf(index, first, bucketCount_)]; e != nullptr; e = e->chain) {
    if (e->first == first && e->index == index) return e;
  }
  return nullptr;
}

bool FDNCachedNode::EnsureBuckets() {
  if (buckets_ != nullptr) return true;
  // About one bucket per run that the budget holds.
  const std::size_t smallest = std::min(EntryCost(Nodelist), EntryCost(Userlist));
  const std::size_t most = budget_ / smallest + 1;
  std::size_t count = 16;
  while (count < most) count <<= 1;
  if (fdn::AllocationRefused(count * sizeof(Entry*))) return false;
  buckets_ = new (std::nothrow) Entry*[count]();
  if (buckets_ == nullptr) return false;
  bucketCount_ = count;
  return true;
}

// A fresh entry for the run of index that starts at page first, holding no page yet, made room
// for within the budget and entered in the hash table (not in the recency list); null when the
// run does not fit the budget at all or no memory can be had.
FDNCachedNode::Entry* FDNCachedNode::NewEntry(Index index, std::uint32_t first) {
  const std::size_t cost = EntryCost(index);
  if (pagesPerRun_[index] == 0 || cost > budget_ || !EnsureBuckets()) return nullptr;
  Entry* entry = nullptr;
  while (usedBytes_ + cost > budget_ && oldest_ != nullptr) {
    // The oldest run of the same file makes room exactly: its memory is taken over.
    if (oldest_->index == index && usedBytes_ <= budget_) {
      entry = oldest_;
      Detach(entry);
      break;
    }
    Release(oldest_);
  }
  if (entry == nullptr) {
    void* memory = fdn::AllocationRefused(cost) ? nullptr : ::operator new(cost, std::nothrow);
    if (memory == nullptr) return nullptr;
    entry = new (memory) Entry{};
  }
  entry->index = index;
  entry->first = first;
  entry->held = 0;
  entry->newer = entry->older = nullptr;
  Entry*& bucket = buckets_[BucketOf(index, first, bucketCount_)];
  entry->chain = bucket;
  bucket = entry;
  usedBytes_ += cost;
  return entry;
}

void FDNCachedNode::Unlink(Entry* entry) {
  if (entry->newer != nullptr) entry->newer->older = entry->older;
  if (entry->older != nullptr) entry->older->newer = entry->newer;
  if (newest_ == entry) newest_ = entry->older;
  if (oldest_ == entry) oldest_ = entry->newer;
  entry->newer = entry->older = nullptr;
}

void FDNCachedNode::PushNewest(Entry* entry) {
  entry->older = newest_;
  entry->newer = nullptr;
  if (newest_ != nullptr) newest_->newer = entry;
  newest_ = entry;
  if (oldest_ == nullptr) oldest_ = entry;
}

// Takes entry out of the recency list (where it is in it) and the hash table; its memory stays.
void FDNCachedNode::Detach(Entry* entry) {
  ForgetHeldPage();
  Unlink(entry);
  Entry** link = &buckets_[BucketOf(entry->index, entry->first, bucketCount_)];
  while (*link != entry) link = &(*link)->chain;
  *link = entry->chain;
  entry->chain = nullptr;
  usedBytes_ -= EntryCost(entry->index);
  pageCount_ -= static_cast<std::size_t>(std::popcount(entry->held));
  entry->held = 0;
}

void FDNCachedNode::Release(Entry* entry) {
  Detach(entry);
  entry->~Entry();
  ::operator delete(entry);
}
