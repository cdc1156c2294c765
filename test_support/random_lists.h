// Seeded random nodelists of the search tests: a few thousand addresses of every kind a walk
// meets, and sysop names from a small pool that share names and first characters.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "writer/nodelist_writer.h"

namespace kestrel_test {

using fdtest::Address;
using Addresses = std::vector<Address>;

// A few thousand unique addresses: zones with and without their own entry, nets below and above
// their zone's number, nets without a host, nodes without an entry but with points, numbers
// 65535.
inline Addresses RandomAddresses(std::uint32_t seed, std::size_t target) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int n) {
    return static_cast<std::uint16_t>(rng() % static_cast<unsigned>(n));
  };
  std::set<Address> set;
  const std::vector<std::uint16_t> zones = {1, 2, 3, 5, 8};
  for (std::uint16_t z : zones) {
    if (pick(4) != 0) set.insert({z, z, 0, 0});
  }
  while (set.size() < target) {
    const std::uint16_t zone = zones[pick(static_cast<int>(zones.size()))];
    const auto net = static_cast<std::uint16_t>(1 + pick(30));
    if (pick(3) == 0) set.insert({zone, net, 0, 0});
    const auto node =
        pick(40) == 0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(1 + pick(400));
    if (pick(8) != 0) set.insert({zone, net, node, 0});
    if (pick(3) != 0) continue;
    for (int i = pick(6); i >= 0; --i) {
      const auto point =
          pick(30) == 0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(1 + pick(60));
      set.insert({zone, net, node, point});
    }
  }
  return {set.begin(), set.end()};
}

inline fdtest::Nodelist ListOf(const Addresses& addresses, int fanout = 32) {
  fdtest::Nodelist list;
  for (const Address& a : addresses) list.systems.push_back({.address = a});
  list.nodelistFanout = fanout;
  return list;
}

// Names from a small pool, so that many systems share a name or its first characters; some
// longer than fifteen characters, some with letters above 127.
inline std::vector<std::string> RandomNames(std::uint32_t seed, std::size_t count) {
  const std::vector<std::string> first = {"John",  "Johann",  "Jo",         "Anna", "Ann",
                                          "Bernd", "J\x84rg", "Maximilian", "Al"};
  const std::vector<std::string> last = {
      "Doe", "Doering", "Smith", "M\x81ller", "Schmidt", "Vandenberghe-Smith", "Li", "Ng"};
  std::mt19937 rng(seed);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back(first[rng() % first.size()] + "_" + last[rng() % last.size()]);
  }
  return names;
}

}  // namespace kestrel_test
