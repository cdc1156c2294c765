// The in-place sort by key bytes gives std::sort's order, for keys shaped as names and addresses
// are, with one thread and with several.
#include "tools/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/block_array.h"

namespace fdc {
namespace {

struct Item {
  std::uint64_t high, low, tie;
  std::uint32_t payload;  // travels with its key
};

std::array<std::uint64_t, 3> KeyOf(const Item& item) { return {item.high, item.low, item.tie}; }

// Keys of n items: shape 0 random words; 1 a shared prefix of 6 bytes and decimal digits, as
// generated names have; 2 a handful of distinct keys told apart by the last word only; 3 all
// equal in the first two words and the third a running number.
std::vector<Item> Items(int shape, std::size_t n) {
  std::mt19937_64 random(static_cast<std::uint64_t>(shape) * 7919 + n);
  std::vector<Item> items;
  for (std::size_t i = 0; i < n; ++i) {
    Item item{random(), random(), random(), static_cast<std::uint32_t>(i)};
    if (shape == 1) {
      std::string name = "SYSOP " + std::to_string(random() % 100000);
      name.resize(16, ' ');
      item.high = item.low = 0;
      for (int b = 0; b < 8; ++b) item.high = item.high << 8 | static_cast<unsigned char>(name[b]);
      for (int b = 8; b < 16; ++b) item.low = item.low << 8 | static_cast<unsigned char>(name[b]);
      item.tie = random() % 50;  // equal keys among the items too
    } else if (shape == 2) {
      item.high = 42;
      item.low = random() % 5;
      item.tie = random() % 3;
    } else if (shape == 3) {
      item.high = item.low = 7;
      item.tie = n - i;
    }
    items.push_back(item);
  }
  return items;
}

TEST(RadixSort, GivesTheOrderOfAComparisonSort) {
  for (int shape = 0; shape < 4; ++shape) {
    for (std::size_t n : {0, 1, 2, 47, 49, 1000, 40000}) {
      for (int threads : {1, 4}) {
        const std::vector<Item> given = Items(shape, n);
        BlockArray<Item> items;
        for (const Item& item : given) items.push_back(item);
        RadixSort(items, KeyOf, threads);
        std::vector<Item> expected = given;
        std::sort(expected.begin(), expected.end(),
                  [](const Item& a, const Item& b) { return KeyOf(a) < KeyOf(b); });
        ASSERT_EQ(items.size(), expected.size());
        std::vector<std::uint32_t> payloads;
        std::vector<std::uint32_t> expectedPayloads;
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(KeyOf(items[i]), KeyOf(expected[i]))
              << "shape " << shape << " n " << n << " threads " << threads << " at " << i;
          payloads.push_back(items[i].payload);
          expectedPayloads.push_back(expected[i].payload);
        }
        // Each item keeps its own payload: none is lost or doubled.
        std::sort(payloads.begin(), payloads.end());
        std::sort(expectedPayloads.begin(), expectedPayloads.end());
        EXPECT_EQ(payloads, expectedPayloads);
      }
    }
  }
}

}  // namespace
}  // namespace fdc
