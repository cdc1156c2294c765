// The page cache (nodelist/cached_node.h) under a small budget, against the object without it:
// the same operations on one nodelist directory, run on a plain object and on a cached one whose
// budget holds a few pages, must give the same matches, records and errors. The budget is small
// enough that walks push runs out, so eviction, the lookups and stores of the hooks and the
// budget's changes in the middle of a run are all reached.
//
// Input: control bytes, then the files of the directory (fuzz/fuzz_support.h gives their order),
// then names to look up, one a line. Control bytes: the budget in units of 256 bytes (0 caches
// nothing); the open options (bit 0 NODELIST.FDX on demand, bit 1 USERLIST.FDX on demand, bit 2
// no resident NODELIST.FDX root, bit 3 no resident USERLIST.FDX root); a second budget for the
// budget changes; a period n (every n-th allocation of the cache's own memory fails, so that
// runs are declined, read by the object and handed to the store hook; 0: none); then the
// operations, one byte each (the low 3 bits the operation, the rest its
// argument): walks of zones, nets, nodes and points, a name search, an address lookup, the cache
// emptied, the budget changed.
//
// Findings: the two objects answer differently; the cache holds more than its budget; more hits
// than lookups; and those of fuzz/fuzz_support.h.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "nodelist/allocation.h"
#include "nodelist/layout.h"

namespace {

constexpr std::size_t kMaxOperations = 24;
constexpr std::size_t kMaxKept = 16;  // addresses kept from walks for later operations

std::uint8_t Byte(std::string_view part, std::size_t i) {
  return i < part.size() ? static_cast<std::uint8_t>(part[i]) : 0;
}

struct Address {
  std::uint16_t zone, net, node, point;
};

// What one object answered, as numbers.
struct Trace {
  std::vector<std::uint64_t> answers;
  std::vector<Address> kept;

  void Put(std::uint64_t value) { answers.push_back(value); }
  void Match(const FDNFind& find) {
    Put((std::uint64_t{find.zone} << 48) | (std::uint64_t{find.net} << 32) |
        (std::uint64_t{find.node} << 16) | find.point);
    Put(find.recordRef);
    if (kept.size() < kMaxKept) kept.push_back({find.zone, find.net, find.node, find.point});
  }
};

struct Runner {
  FrontDoorNode& node;
  FDNCachedNode* cached;  // null for the plain object
  std::uint32_t nodelistEntries;
  std::uint32_t userlistEntries;
  std::size_t secondBudget;
  const std::vector<std::string>& names;
  Trace trace;
  std::function<void()> afterOpen;

  void Walk(const std::function<int(FDNFind&)>& start, bool addresses) {
    FDNFind find;
    const std::size_t matches = fuzz::Walk(
        node, find, [&] { return start(find); },
        {addresses ? nodelistEntries : userlistEntries, addresses},
        [&](FDNFind& f) { trace.Match(f); });
    trace.Put(matches);
  }

  Address Kept(std::uint8_t argument) const {
    if (trace.kept.empty()) return {1, 1, 1, 0};
    return trace.kept[argument % trace.kept.size()];
  }

  void Operation(std::uint8_t byte) {
    const std::uint8_t argument = byte >> 3;
    const Address a = Kept(argument);
    switch (byte & 7) {
      case 0:
        Walk([&](FDNFind& f) { return node.FindZones(f, argument & 1 ? a.zone : 0); }, true);
        break;
      case 1:
        Walk([&](FDNFind& f) { return node.FindNets(f, a.zone); }, true);
        break;
      case 2:
        Walk([&](FDNFind& f) { return node.FindNodes(f, a.zone, a.net); }, true);
        break;
      case 3:
        Walk([&](FDNFind& f) { return node.FindPoints(f, a.zone, a.net, a.node, argument & 1); },
             true);
        break;
      case 4:
        if (!names.empty()) {
          const std::string& name = names[argument % names.size()];
          Walk([&](FDNFind& f) { return node.FindSysop(f, name.c_str()); }, false);
        }
        break;
      case 5: {
        FDNFind find;
        const int found = node.FindNode(find, a.zone, a.net, a.node, a.point);
        trace.Put(static_cast<std::uint64_t>(found));
        if (found == 0) trace.Match(find);
        break;
      }
      case 6:
        if (cached != nullptr) cached->EmptyCache();
        break;
      default:
        if (cached != nullptr) cached->SetCacheBudget(argument & 1 ? secondBudget : 0);
        break;
    }
    trace.Put(static_cast<std::uint64_t>(node.GetError()));
    node.ClearError();
    if (cached == nullptr) return;
    if (cached->CachedBytes() > cached->CacheBudget()) {
      fuzz::Finding("a cache past its budget", static_cast<long>(cached->CachedBytes()));
    }
    if (cached->CacheCounts().hits > cached->CacheCounts().lookups) {
      fuzz::Finding("more cache hits than lookups");
    }
  }

  void All(std::string_view operations) {
    trace.Put(static_cast<std::uint64_t>(node.Open()));
    trace.Put(static_cast<std::uint64_t>(node.GetError()));
    node.ClearError();
    if (node.IsClosed()) return;
    if (afterOpen) afterOpen();
    for (std::uint8_t op : operations) Operation(op);
    // Everything again, on a cache that now holds pages of the first round.
    for (std::uint8_t op : operations) Operation(op);
    node.Close();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::NodelistFiles files(fuzz::ScratchDir() + "cache/");
  const std::vector<std::string_view> parts = fuzz::Split(data, size);
  const std::string_view control = parts[0];
  files.Write(parts, 1);
  const std::uint8_t optionBits = Byte(control, 1);
  std::uint16_t options = FrontDoorNode::NoLockFile | FrontDoorNode::Closed;
  if (optionBits & 1) options |= FrontDoorNode::NodelistIdxOnDemand;
  if (optionBits & 2) options |= FrontDoorNode::UserlistIdxOnDemand;
  if (optionBits & 4) options |= FrontDoorNode::NoNodelistRoot;
  if (optionBits & 8) options |= FrontDoorNode::NoUserlistRoot;
  std::vector<std::string> names =
      fuzz::Lines(parts.size() > 1 + fuzz::kNodelistFiles ? parts[1 + fuzz::kNodelistFiles] : "");
  for (const char* name : {"_", ",", "Sysop_1_Name", "Point_"}) names.emplace_back(name);
  std::string_view operations = control.size() > 4 ? control.substr(4) : "\x00\x01\x02\x03\x04";
  operations = operations.substr(0, kMaxOperations);

  const std::uint32_t nodelistEntries = fuzz::Capacity(files.Size(0), fdn::kNodelistPageSize);
  const std::uint32_t userlistEntries = fuzz::Capacity(files.Size(1), fdn::kUserlistPageSize);
  const std::size_t secondBudget = std::size_t{Byte(control, 2)} * 256;

  fuzz::CheckedNode plain(files.dir().c_str(), "", options, 0);
  Runner uncached{plain, nullptr, nodelistEntries, userlistEntries, secondBudget, names, {}, {}};
  uncached.All(operations);

  fuzz::CheckedCachedNode cachedNode(files.dir().c_str(), "", options, 0);
  cachedNode.SetCacheBudget(std::size_t{Byte(control, 0)} * 256);
  Runner cached{cachedNode, &cachedNode, nodelistEntries, userlistEntries, secondBudget, names,
                {},         {}};
  // Once open, the cache's memory fails as the input says; the searches' work buffers, of a page
  // each, never do here. No answer may change for it.
  if (const std::uint32_t period = Byte(control, 3); period != 0) {
    cached.afterOpen = [period] {
      fdn::SetAllocationFailure([period, asked = std::uint32_t{0}](std::size_t size) mutable {
        if (size == fdn::kNodelistPageSize || size == fdn::kUserlistPageSize) return false;
        return ++asked % period == 0;
      });
    };
  }
  cached.All(operations);
  fdn::SetAllocationFailure(nullptr);

  if (cached.trace.answers != uncached.trace.answers) {
    const auto at = std::mismatch(cached.trace.answers.begin(), cached.trace.answers.end(),
                                  uncached.trace.answers.begin(), uncached.trace.answers.end());
    fuzz::Finding("the cache answers differently, at answer",
                  static_cast<long>(at.first - cached.trace.answers.begin()));
  }
  return 0;
}
