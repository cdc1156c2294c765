// Sorting in place by a key of 64-bit words, most significant byte first (American flag sort):
// each pass counts the items of a range by one byte of their key and moves each item into its
// byte's part, without a second array; parts are then sorted by the next byte. Bytes that every
// item of a part shares are passed over in one reading of the part, and a part of a few items is
// sorted by comparison. Items of equal keys keep no particular order.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace fdc {

// items: random access by index (operator[] and size()); keyOf(item) gives the item's key as an
// std::array of 64-bit words, the most significant first. With threads above 1, the parts made by
// the first pass are sorted by that many threads (the items of one part by one thread).
template <class Items, class KeyOf>
void RadixSort(Items& items, const KeyOf& keyOf, int threads = 1) {
  using Key = decltype(keyOf(items[0]));
  constexpr int kWords = static_cast<int>(std::tuple_size_v<Key>);
  constexpr int kDigits = 8 * kWords;
  constexpr std::size_t kFew = 48;               // a part this small is sorted by comparison
  constexpr std::size_t kParallelItems = 16384;  // fewer are sorted by one thread
  // Byte digit of an item's key: the word is picked without indexing a key held in memory.
  const auto byteAt = [&](const auto& item, int digit) {
    const Key key = keyOf(item);
    const int word = digit / 8;
    std::uint64_t value = key[0];
    for (int w = 1; w < kWords; ++w) value = word == w ? key[w] : value;
    return static_cast<int>(value >> (56 - 8 * (digit % 8)) & 0xFF);
  };
  struct Range {
    std::size_t begin, end;
    int digit;  // the bytes before it are the same in every item of the range
  };
  // Sorts the parts of pending, or makes the parts of the first one only (once). Parts waiting
  // are at most 255 for each digit, so the stack stays small.
  const auto sort = [&](std::vector<Range>& pending, bool once) {
    while (!pending.empty()) {
      Range range = pending.back();
      pending.pop_back();
      if (range.end - range.begin <= kFew) {
        for (std::size_t i = range.begin + 1; i < range.end; ++i) {
          auto item = items[i];
          const Key key = keyOf(item);
          std::size_t j = i;
          for (; j > range.begin && key < keyOf(items[j - 1]); --j) items[j] = items[j - 1];
          items[j] = item;
        }
        continue;
      }
      int digit = range.digit;
      std::array<std::size_t, 256> count{};
      for (std::size_t i = range.begin; i < range.end; ++i) ++count[byteAt(items[i], digit)];
      if (count[byteAt(items[range.begin], digit)] == range.end - range.begin) {
        // Every item has the same byte here: the first byte in which some item differs from the
        // first decides, found in one reading of the range.
        const Key first = keyOf(items[range.begin]);
        Key differ{};
        for (std::size_t i = range.begin + 1; i < range.end; ++i) {
          const Key key = keyOf(items[i]);
          for (int w = 0; w < kWords; ++w) differ[w] |= key[w] ^ first[w];
        }
        digit = kDigits;
        for (int w = range.digit / 8; w < kWords; ++w) {
          const std::uint64_t bits =
              w == range.digit / 8 ? differ[w] & (~std::uint64_t{0} >> (8 * (range.digit % 8)))
                                   : differ[w];
          if (bits != 0) {
            digit = 8 * w + std::countl_zero(bits) / 8;
            break;
          }
        }
        if (digit == kDigits) continue;  // all keys are equal
        count.fill(0);
        for (std::size_t i = range.begin; i < range.end; ++i) ++count[byteAt(items[i], digit)];
      }
      std::array<std::size_t, 256> next{};  // where the next item of each byte goes
      std::array<std::size_t, 256> stop{};  // the end of each byte's part
      std::size_t at = range.begin;
      for (int b = 0; b < 256; ++b) {
        next[b] = at;
        at += count[b];
        stop[b] = at;
      }
      for (int b = 0; b < 256; ++b) {
        while (next[b] < stop[b]) {
          auto item = items[next[b]];
          int d = byteAt(item, digit);
          while (d != b) {  // follow the cycle until an item of byte b comes back
            std::swap(item, items[next[d]++]);
            d = byteAt(item, digit);
          }
          items[next[b]++] = item;
        }
      }
      std::size_t begin = range.begin;
      for (int b = 0; b < 256; ++b) {
        if (stop[b] - begin > 1 && digit + 1 < kDigits) {
          pending.push_back({begin, stop[b], digit + 1});
        }
        begin = stop[b];
      }
      if (once) return;
    }
  };
  std::vector<Range> pending;
  if (items.size() > 1) pending.push_back({0, items.size(), 0});
  if (threads <= 1 || items.size() < kParallelItems) {
    sort(pending, false);
    return;
  }
  // The largest part is split until every part is small enough to share out; then the parts,
  // the largest first, go each to the thread with the fewest items so far.
  const auto larger = [](const Range& a, const Range& b) {
    return a.end - a.begin > b.end - b.begin;
  };
  const std::size_t share = items.size() / (2 * static_cast<std::size_t>(threads));
  for (;;) {
    std::sort(pending.begin(), pending.end(), larger);
    if (pending.empty() || pending.front().end - pending.front().begin <= share) break;
    std::vector<Range> largest{pending.front()};
    pending.erase(pending.begin());
    sort(largest, true);
    pending.insert(pending.end(), largest.begin(), largest.end());
  }
  std::vector<std::vector<Range>> shares(static_cast<std::size_t>(threads));
  std::vector<std::size_t> load(shares.size(), 0);
  for (const Range& range : pending) {
    const std::size_t least =
        static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    shares[least].push_back(range);
    load[least] += range.end - range.begin;
  }
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < shares.size(); ++t) {
    if (!shares[t].empty()) workers.emplace_back([&sort, &shares, t] { sort(shares[t], false); });
  }
  sort(shares[0], false);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace fdc
