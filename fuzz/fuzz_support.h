// What the fuzz targets share: cutting an input into parts, a scratch directory per process,
// the walk that checks a search against the entries its input can hold, and the findings.
//
// A finding ends the process with abort(), which libFuzzer reports as a crash with the input
// that caused it: a walk that takes more steps than the input has entries, an address walk that
// reports an entry not after the one before it, an error code outside 1 to 31, a position that
// does not come back as the entry it was taken from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/parts.h"
#include <kestrel/nodelist/cached_node.h>
#include <kestrel/nodelist/nodelist.h>

namespace fuzz {

// A directory of this process under TMPDIR (or /tmp), created on first use and removed at exit,
// with a trailing '/'.
const std::string& ScratchDir();

void WriteFile(const std::string& path, std::string_view bytes);
void RemoveFile(const std::string& path);

[[noreturn]] void Finding(const char* what, long detail = 0);

// The entries an index file of size bytes can hold: its pages after the header, times 32.
std::uint32_t Capacity(std::size_t size, std::uint32_t pageSize);

// Checks an error code given to node's error hook, and what a caller's message would take
// from it.
void CheckError(const FrontDoorNode& node, std::int16_t code);

// A nodelist object whose error hook checks every code it is given.
class CheckedNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  std::int16_t OnError(std::int16_t code) override {
    CheckError(*this, code);
    return FrontDoorNode::OnError(code);
  }
};

// The same with the library's page cache on the lookup and store hooks.
class CheckedCachedNode : public FDNCachedNode {
 public:
  using FDNCachedNode::FDNCachedNode;
  std::int16_t OnError(std::int16_t code) override {
    CheckError(*this, code);
    return FDNCachedNode::OnError(code);
  }
};

struct WalkLimits {
  std::uint32_t entries = 0;  // the most matches the walk may report
  bool addresses = true;      // each match must sort after the one before
};

// Runs start (a Find operation on find), then FindNext until it answers 1, calling each for
// every match. Returns the matches; a walk past limits.entries or out of order is a finding.
std::size_t Walk(FrontDoorNode& node, FDNFind& find, const std::function<int()>& start,
                 const WalkLimits& limits, const std::function<void(FDNFind&)>& each);

// Every accessor of the current match, a phone translation into an output of exactly 81 bytes,
// and the position round trip.
void ReadMatch(FrontDoorNode& node, FDNFind& find);

}  // namespace fuzz
