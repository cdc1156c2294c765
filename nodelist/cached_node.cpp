// The page cache of FDNCachedNode.
//
// Each cached page is one entry: its index file, its page number, its bytes, its place in a
// chained hash table and in the recency list (newest to oldest). An entry costs its page size and
// its links; the budget bounds the sum. A new page that does not fit pushes out the oldest pages
// until it does. A miss reads the run of pages around the page asked for, aligned to the run size
// in the file, with one positioned read, and keeps every whole page of it; the page asked for
// becomes the newest. All memory is taken without exceptions: when it cannot be had, the cache
// declines and the page is read as without a cache.
#include "nodelist/cached_node.h"

#include <cstring>
#include <new>

#include "nodelist/layout.h"

struct FDNCachedNode::Entry {
  Entry* chain;  // next entry of the same hash bucket
  Entry* newer;
  Entry* older;
  std::uint32_t page;
  Index index;

  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

namespace {

std::size_t PageSizeOf(std::uint8_t index) {
  return index == 0 ? fdn::kNodelistPageSize : fdn::kUserlistPageSize;
}

std::size_t BucketOf(std::uint8_t index, std::uint32_t page, std::size_t bucketCount) {
  const std::uint64_t key = std::uint64_t{page} << 1 | index;
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (bucketCount - 1);
}

}  // namespace

FDNCachedNode::FDNCachedNode() = default;

FDNCachedNode::FDNCachedNode(const char* nodelistDirectory, const char* systemDirectory,
                             std::int16_t task)
    : FrontDoorNode(nodelistDirectory, systemDirectory, task) {}

FDNCachedNode::FDNCachedNode(const char* nodelistDirectory, const char* systemDirectory,
                             std::uint16_t opts, std::int16_t task)
    : FrontDoorNode(nodelistDirectory, systemDirectory, opts, task) {}

FDNCachedNode::~FDNCachedNode() {
  EmptyCache();
  delete[] buckets_;
  delete[] run_;
}

void FDNCachedNode::SetCacheBudget(std::size_t bytes) {
  EmptyCache();
  delete[] buckets_;
  buckets_ = nullptr;
  bucketCount_ = 0;
  budget_ = bytes;
}

void FDNCachedNode::EmptyCache() {
  while (oldest_ != nullptr) Release(oldest_);
}

// --- Hooks -------------------------------------------------------------------------------------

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

// --- Lookup and store --------------------------------------------------------------------------

int FDNCachedNode::Lookup(Index index, std::uint8_t* buffer, std::uint32_t page) {
  ++counts_.lookups;
  if (Entry* entry = Find(index, page)) {
    ++counts_.hits;
    Unlink(entry);
    PushNewest(entry);
    std::memcpy(buffer, entry->bytes(), PageSizeOf(index));
    return 1;
  }
  return ReadRun(index, buffer, page) ? 1 : 0;
}

void FDNCachedNode::Store(Index index, const std::uint8_t* buffer, std::uint32_t page) {
  Entry* entry = Find(index, page);
  if (entry != nullptr) {
    Unlink(entry);
  } else {
    entry = NewEntry(index);
    if (entry == nullptr) return;
    entry->page = page;
    Entry*& bucket = buckets_[BucketOf(index, page, bucketCount_)];
    entry->chain = bucket;
    bucket = entry;
  }
  std::memcpy(entry->bytes(), buffer, PageSizeOf(index));
  PushNewest(entry);
}

// Reads the run of pages that holds page, keeps its whole pages, and fills buffer with page.
// False when page was not read whole (the index file is not open, the run ends before it, no
// memory for the run): the object then reads the page itself.
bool FDNCachedNode::ReadRun(Index index, std::uint8_t* buffer, std::uint32_t page) {
  FDNFile& file = index == Nodelist ? nodelistIdx : userlistIdx;
  const std::size_t pageSize = PageSizeOf(index);
  if (file.stream == nullptr || sizeof(Entry) + pageSize > budget_) return false;
  if (run_ == nullptr) run_ = new (std::nothrow) std::uint8_t[kRunBytes];
  if (run_ == nullptr) return false;
  const std::uint32_t pagesPerRun = static_cast<std::uint32_t>(kRunBytes / pageSize);
  const std::uint32_t first = page - page % pagesPerRun;
  ++counts_.fileReads;
  const std::size_t got =
      file.ReadSomeAt(std::uint64_t{first} * pageSize, run_, pagesPerRun * pageSize);
  const std::uint32_t whole = static_cast<std::uint32_t>(got / pageSize);
  for (std::uint32_t k = 0; k < whole; ++k) {
    const std::uint32_t number = first + k;
    if (number == 0 || number == page || Find(index, number) != nullptr) continue;
    Store(index, run_ + std::size_t{k} * pageSize, number);
  }
  if (page - first >= whole) return false;
  const std::uint8_t* bytes = run_ + std::size_t{page - first} * pageSize;
  std::memcpy(buffer, bytes, pageSize);
  Store(index, bytes, page);
  return true;
}

// --- Entries -----------------------------------------------------------------------------------

FDNCachedNode::Entry* FDNCachedNode::Find(Index index, std::uint32_t page) const {
  if (buckets_ == nullptr) return nullptr;
  for (Entry* e = buckets_[BucketOf(index, page, bucketCount_)]; e != nullptr; e = e->chain) {
    if (e->page == page && e->index == index) return e;
  }
  return nullptr;
}

bool FDNCachedNode::EnsureBuckets() {
  if (buckets_ != nullptr) return true;
  // About one bucket per page that the budget holds.
  const std::size_t most = budget_ / (sizeof(Entry) + fdn::kNodelistPageSize) + 1;
  std::size_t count = 16;
  while (count < most) count <<= 1;
  buckets_ = new (std::nothrow) Entry*[count]();
  if (buckets_ == nullptr) return false;
  bucketCount_ = count;
  return true;
}

// A fresh entry for a page of index, made room for within the budget; null when the page does not
// fit the budget at all or no memory can be had.
FDNCachedNode::Entry* FDNCachedNode::NewEntry(Index index) {
  const std::size_t cost = sizeof(Entry) + PageSizeOf(index);
  if (cost > budget_ || !EnsureBuckets()) return nullptr;
  while (usedBytes_ + cost > budget_ && oldest_ != nullptr) {
    // The oldest page of the same file makes room exactly: its memory is taken over.
    if (oldest_->index == index && usedBytes_ <= budget_) {
      Entry* reused = oldest_;
      Detach(reused);
      usedBytes_ += cost;
      ++pageCount_;
      return reused;
    }
    Release(oldest_);
  }
  void* memory = ::operator new(cost, std::nothrow);
  if (memory == nullptr) return nullptr;
  Entry* entry = new (memory) Entry{nullptr, nullptr, nullptr, 0, index};
  usedBytes_ += cost;
  ++pageCount_;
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

// Takes entry out of the recency list and the hash table; its memory stays.
void FDNCachedNode::Detach(Entry* entry) {
  Unlink(entry);
  Entry** link = &buckets_[BucketOf(entry->index, entry->page, bucketCount_)];
  while (*link != entry) link = &(*link)->chain;
  *link = entry->chain;
  entry->chain = nullptr;
  usedBytes_ -= sizeof(Entry) + PageSizeOf(entry->index);
  --pageCount_;
}

void FDNCachedNode::Release(Entry* entry) {
  Detach(entry);
  entry->~Entry();
  ::operator delete(entry);
}
