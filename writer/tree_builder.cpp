// Bulk building of index B-trees from sorted entries.
//
// The tree has the smallest depth the fan-out allows: a tree of height h holds at most
// (fanout + 1)^h - 1 entries. A subtree of n entries and height h > 1 takes the fewest children
// k that can hold them (k - 1 entries stay on its page) and shares the entries out evenly, so
// that every page below the root is about half full or more and all leaves lie at one depth.
// Pages are numbered in pre-order: a page gets its number before its children.
#include <stdexcept>

#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace fdtest {

namespace {

template <class Entry>
class TreeBuilder {
 public:
  TreeBuilder(std::vector<Entry>& entries, int fanout, std::uint32_t firstPage)
      : entries_(entries), firstPage_(firstPage) {
    if (fanout < 2 || fanout > fdn::kMaxPageEntries) {
      throw std::invalid_argument("fan-out must lie between 2 and 32");
    }
    if (firstPage == 0) throw std::invalid_argument("page 0 is the header");
    // capacity_[h]: the most entries a tree of height h holds.
    capacity_.push_back(0);
    while (capacity_.back() < entries.size()) {
      capacity_.push_back((capacity_.back() + 1) * static_cast<std::uint64_t>(fanout + 1) - 1);
    }
  }

  int Height() const { return static_cast<int>(capacity_.size()) - 1; }

  std::vector<Page<Entry>> Build(std::uint32_t& rootPage) {
    rootPage = 0;
    if (entries_.empty()) return {};
    rootPage = BuildSubtree(0, entries_.size(), Height());
    return std::move(pages_);
  }

 private:
  std::uint32_t NewPage() {
    const std::uint64_t number = firstPage_ + static_cast<std::uint64_t>(pages_.size());
    if (number > UINT32_MAX) throw std::length_error("too many pages for 32-bit page numbers");
    pages_.emplace_back();
    return static_cast<std::uint32_t>(number);
  }

  std::uint32_t BuildSubtree(std::size_t first, std::size_t n, int height) {
    const std::uint32_t number = NewPage();
    const std::size_t index = number - firstPage_;
    if (height == 1) {
      std::vector<Entry> leaf(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                              entries_.begin() + static_cast<std::ptrdiff_t>(first + n));
      for (auto& entry : leaf) entry.rightChild = 0;
      pages_[index].entries = std::move(leaf);
      return number;
    }
    // k children hold n - (k - 1) entries; child j gets share - 1 entries, shares summing to n + 1.
    const std::uint64_t childSlot = capacity_[height - 1] + 1;
    const std::size_t k = static_cast<std::size_t>((n + 1 + childSlot - 1) / childSlot);
    const std::size_t share = (n + 1) / k;
    const std::size_t larger = (n + 1) % k;
    std::vector<Entry> separators;
    std::uint32_t leftChild = 0;
    std::size_t position = first;
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t size = share - 1 + (j < larger ? 1 : 0);
      const std::uint32_t child = BuildSubtree(position, size, height - 1);
      position += size;
      if (j == 0) {
        leftChild = child;
      } else {
        separators.back().rightChild = child;
      }
      if (j + 1 < k) separators.push_back(entries_[position++]);
    }
    pages_[index].leftChild = leftChild;
    pages_[index].entries = std::move(separators);
    return number;
  }

  std::vector<Entry>& entries_;
  std::uint32_t firstPage_;
  std::vector<std::uint64_t> capacity_;
  std::vector<Page<Entry>> pages_;
};

template <class Entry>
std::vector<Page<Entry>> BuildAnyTree(std::vector<Entry> sorted, int fanout,
                                      std::uint32_t& rootPage, std::uint32_t firstPage) {
  TreeBuilder<Entry> builder(sorted, fanout, firstPage);
  return builder.Build(rootPage);
}

template <class Entry>
int AnyTreeDepth(const std::vector<Page<Entry>>& pages, std::uint32_t rootPage) {
  int depth = 0;
  for (std::uint32_t page = rootPage; page != 0; page = pages[page - 1].leftChild) {
    if (page > pages.size() || depth > static_cast<int>(pages.size())) {
      throw std::out_of_range("left child chain leaves the pages or loops");
    }
    ++depth;
  }
  return depth;
}

}  // namespace

std::vector<Page<NodeEntry>> BuildTree(std::vector<NodeEntry> sorted, int fanout,
                                       std::uint32_t& rootPage, std::uint32_t firstPage) {
  return BuildAnyTree(std::move(sorted), fanout, rootPage, firstPage);
}

std::vector<Page<UserEntry>> BuildTree(std::vector<UserEntry> sorted, int fanout,
                                       std::uint32_t& rootPage, std::uint32_t firstPage) {
  return BuildAnyTree(std::move(sorted), fanout, rootPage, firstPage);
}

std::vector<Page<PhoneEntry>> BuildTree(std::vector<PhoneEntry> sorted, int fanout,
                                        std::uint32_t& rootPage, std::uint32_t firstPage) {
  return BuildAnyTree(std::move(sorted), fanout, rootPage, firstPage);
}

int TreeDepth(const std::vector<Page<NodeEntry>>& pages, std::uint32_t rootPage) {
  return AnyTreeDepth(pages, rootPage);
}

int TreeDepth(const std::vector<Page<UserEntry>>& pages, std::uint32_t rootPage) {
  return AnyTreeDepth(pages, rootPage);
}

int TreeDepth(const std::vector<Page<PhoneEntry>>& pages, std::uint32_t rootPage) {
  return AnyTreeDepth(pages, rootPage);
}

}  // namespace fdtest
