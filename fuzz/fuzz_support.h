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

// The first eight lines of text (without their LF), for the names and numbers a target tries.
std::vector<std::string> Lines(std::string_view text);

// The files of a nodelist directory in the order the targets take them from their parts:
// NODELIST.FDX, USERLIST.FDX, PHONE.FDX, PHONE.FDA, FDNODE.FDA, the raw nodelist (named after the
// extension NODELIST.FDX gives), FDNET.PVT, FDPOINT.PVT.
inline constexpr std::size_t kNodelistFiles = 8;
inline constexpr std::size_t kRawFile = 5;

// A nodelist directory written from parts[first] onwards (an empty or missing part leaves its
// file out), after the files it wrote the last time are removed.
class NodelistFiles {
 public:
  explicit NodelistFiles(std::string dir);
  void Write(const std::vector<std::string_view>& parts, std::size_t first);
  const std::string& dir() const { return dir_; }
  // The path of file i of the order above, or empty when the last Write left it out.
  const std::string& Path(std::size_t i) const { return paths_[i]; }
  // The size that file i was written with (0 when left out).
  std::size_t Size(std::size_t i) const { return sizes_[i]; }

 private:
  std::string dir_;
  std::string paths_[kNodelistFiles];
  std::size_t sizes_[kNodelistFiles] = {};
};

// Allocation failures of the library (nodelist/allocation.h) for one input: every period-th
// allocation fails, or only the period-th when once is set; a period of 0 fails none. Undone by
// the destructor.
class FailingAllocations {
 public:
  FailingAllocations(std::uint8_t period, bool once);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  bool active() const { return period_ != 0; }
  std::uint32_t failed() const { return failed_; }

 private:
  std::uint32_t period_;
  std::uint32_t seen_ = 0;
  std::uint32_t failed_ = 0;
};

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
