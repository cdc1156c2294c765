// The owning nodelist of the modern layer, its walks and its record values, on the classic
// searches. Every classic call is watched through the error hook (nodelist/error_watch.h): a code
// reported during a lookup, a translation or the open becomes the call's Error, one reported
// while a walk steps a Failure.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "nodelist/bytes.h"
#include <kestrel/nodelist/cached_node.h>
#include <kestrel/nodelist/kestrel.h>
#include "nodelist/error_watch.h"
#include "nodelist/layout.h"
#include "nodelist/setup_file.h"
#include "platform/platform.h"

namespace kestrel {

namespace {

using WatchedNode = fdn::ErrorWatch<FDNCachedNode>;

// The option bits an OpenOptions may set: the files left closed and the root pages not kept.
constexpr std::uint16_t kOnDemandBits =
    FrontDoorNode::NodelistIdxOnDemand | FrontDoorNode::UserlistIdxOnDemand |
    FrontDoorNode::RawNodelistOnDemand | FrontDoorNode::NetPvtOnDemand |
    FrontDoorNode::PointPvtOnDemand | FrontDoorNode::NodeFdaOnDemand |
    FrontDoorNode::PhoneFdaOnDemand | FrontDoorNode::PhoneIdxOnDemand |
    FrontDoorNode::NoNodelistRoot | FrontDoorNode::NoUserlistRoot | FrontDoorNode::NoPhoneRoot |
    FrontDoorNode::UserlistHeaderOnDemand;

std::string Text(const char* text) { return text != nullptr ? text : ""; }

constexpr std::size_t kDialableSize = 81;  // 80 characters and the NUL

// A failure that has no library code.
Error PlainError(const std::string& file, std::string meaning, int systemError = 0) {
  Error error;
  error.meaning = std::move(meaning);
  error.file = file;
  error.systemError = systemError;
  return error;
}

SetupProblem ProblemOf(fdn::SetupStatus status) {
  switch (status) {
    case fdn::SetupStatus::Ok:
      return SetupProblem::None;
    case fdn::SetupStatus::NoMemory:
      return SetupProblem::NoMemory;
    case fdn::SetupStatus::CannotOpen:
      return SetupProblem::CannotOpen;
    case fdn::SetupStatus::FdTooLong:
      return SetupProblem::NameTooLong;
    case fdn::SetupStatus::TooShort:
      return SetupProblem::TooShort;
    case fdn::SetupStatus::PathTooLong:
      return SetupProblem::PathTooLong;
    case fdn::SetupStatus::ExpandedTooLong:
      return SetupProblem::ExpandedTooLong;
    case fdn::SetupStatus::ReadFailed:
      return SetupProblem::ReadFailed;
  }
  return SetupProblem::None;
}

// The failure of a SETUP.FD read, in the programs' words (nodelist/setup_file.h).
Error DescribeSetup(const std::string& file, const fdn::SetupOutcome& outcome) {
  Error error = PlainError(file, fdn::SetupProblemText(outcome), outcome.errorNumber);
  error.setup = ProblemOf(outcome.status);
  return error;
}

// The drive map and code page that the options give, for every path and name from now on.
void ApplyPlatformOptions(const OpenOptions& options) {
  if (options.drives) platform::SetDriveMap(*options.drives);
  if (options.codePage) platform::SetCodePage(*options.codePage);
}

// A failure of a call that can return it: the last code the operation reported.
Error LastError(const WatchedNode& node) { return Error::Of(node, node.seen.back()); }

}  // namespace

struct Nodelist::State {
  State(const std::string& nodelistDir, const std::string& systemDir, OpenOptions options)
      : node(nodelistDir.c_str(), systemDir.c_str(),
             static_cast<std::uint16_t>(FrontDoorNode::Closed |
                                        (options.lockFile ? 0 : FrontDoorNode::NoLockFile) |
                                        (options.onDemand & kOnDemandBits)),
             options.task) {
    node.SetCacheBudget(options.pageCacheBytes);
  }

  // Runs a classic operation; a code it reports is thrown as a Failure (inside a range).
  template <class Operation>
  auto Checked(Operation operation) {
    node.seen.clear();
    auto result = operation();
    if (!node.seen.empty()) throw Failure(LastError(node));
    return result;
  }

  // A translation by the classic object: its cost, or the failure it reported. A missing
  // country code leaves the cost standing.
  template <class Translation>
  Result<Dialling> Translate(Translation translation) {
    Dialling dialling;
    char dialable[kDialableSize] = {};
    node.seen.clear();
    dialling.cost = translation(dialable);
    dialling.dialable = dialable;
    for (std::int16_t code : node.seen) {
      if (code == FrontDoorNode::NoCountryCode) {
        dialling.noCountryCode = true;
        continue;
      }
      Error failure = Error::Of(node, code);
      node.seen.clear();
      return failure;
    }
    node.seen.clear();
    return dialling;
  }

  // The record of the entry find stands at; false when a read of it reported a code.
  bool Read(FDNFind& find, Node& value) {
    value.address = {find.zone, find.net, find.node, find.point};
    value.record_ = find.recordRef;
    value.stamp_ = find.stamp;
    node.seen.clear();
    // A node of a net that may have a hub walks its net first (once a net: the walk is kept), so
    // that the raw nodelist is read from the net's start, and a net that fits the data file's
    // block needs no other read for the node's record. The walk's own codes are not kept here:
    // HubOf below tells them, after the record's, as it always has.
    if (MayHaveHub(find)) {
      HubsOfNet(find.zone, find.net);
      node.seen.clear();
    }
    // The status first: it reads the bytes just before the record, so that a refill of the data
    // file's block for it holds the record too.
    value.status = find.Status();
    value.system = Text(find.SystemName());
    value.location = Text(find.Location());
    value.sysop = Text(find.SysopName());
    value.phone = Text(find.Phone());
    value.speed = find.Speed();
    value.flags = Text(find.ModemFlags());
    value.hub = HubOf(find, value.status);
    return node.seen.empty();
  }

  // The hub of the handle's node as FrontDoorNode::Hub finds it: the nearest Hub entry of its
  // net before it in the raw nodelist. The Hub entries of a net are found once, by their places
  // in the list, so that a walk over a net does not walk the net again for each of its nodes.
  std::optional<Address> HubOf(const FDNFind& find, std::int16_t status) {
    const FDNRecordRef ref = find.recordRef;
    if (!MayHaveHub(find) || status == FrontDoorNode::UnknownStatus) return std::nullopt;
    if (status == FrontDoorNode::HubStatus) return Address{find.zone, find.net, find.node, 0};
    const std::vector<NetHub>& net = HubsOfNet(find.zone, find.net);
    const std::uint32_t offset = ref & fdn::kRefPositionMask;
    auto after =
        std::lower_bound(net.begin(), net.end(), offset,
                         [](const NetHub& hub, std::uint32_t at) { return hub.offset < at; });
    if (after == net.begin()) return std::nullopt;
    return Address{find.zone, find.net, std::prev(after)->node, 0};
  }

  // A node (no point, not a net's own entry) whose record is in the raw nodelist.
  static bool MayHaveHub(const FDNFind& find) {
    const FDNRecordRef ref = find.recordRef;
    return find.point == 0 && find.node != 0 && ref != 0 && (ref >> 24) == fdn::kRefKindRaw;
  }

  struct NetHub {
    std::uint32_t offset;  // of its reference in the raw nodelist
    std::uint16_t node;
  };

  // The Hub entries of a net of the raw nodelist in list order.
  const std::vector<NetHub>& HubsOfNet(std::uint16_t zone, std::uint16_t net) {
    const std::uint32_t key = static_cast<std::uint32_t>(zone) << 16 | net;
    const auto known = hubs.find(key);
    if (known != hubs.end()) return known->second;
    std::vector<NetHub> found;
    const std::size_t codesBefore = node.seen.size();
    FDNFind walk;
    for (int more = node.FindNodes(walk, zone, net, 1); more == 0; more = node.FindNext(walk)) {
      const FDNRecordRef ref = walk.recordRef;
      if (ref == 0 || (ref >> 24) != fdn::kRefKindRaw) continue;
      if (node.StatusOfRecord(ref) != FrontDoorNode::HubStatus) continue;
      found.push_back({ref & fdn::kRefPositionMask, walk.node});
    }
    std::sort(found.begin(), found.end(),
              [](const NetHub& a, const NetHub& b) { return a.offset < b.offset; });
    // A walk of the net that reported a code is not kept: the next record of the net walks it
    // again and meets the same failure, so that every answer from it fails alike.
    if (node.seen.size() != codesBefore) {
      uncachedHubs = std::move(found);
      return uncachedHubs;
    }
    return hubs.emplace(key, std::move(found)).first->second;
  }

  WatchedNode node;
  std::map<std::uint32_t, std::vector<NetHub>> hubs;  // by zone << 16 | net
  std::vector<NetHub> uncachedHubs;  // of the last walk of a net that failed
};

// --- Opening and closing ----------------------------------------------------------------------

Nodelist::Nodelist(std::unique_ptr<State> state) : state_(std::move(state)) {}
Nodelist::Nodelist(Nodelist&&) noexcept = default;
Nodelist& Nodelist::operator=(Nodelist&&) noexcept = default;
Nodelist::~Nodelist() = default;  // the classic destructor closes and deletes the lock file

Result<Nodelist> Nodelist::Open(const std::string& nodelistDir, const std::string& systemDir,
                                OpenOptions options) {
  ApplyPlatformOptions(options);
  auto state = std::make_unique<State>(nodelistDir, systemDir, options);
  WatchedNode& node = state->node;
  if (node.Open() == 0 || node.IsClosed()) {
    const std::int16_t code = node.seen.empty() ? node.GetError() : node.seen.back();
    return Error::Of(node, code);
  }
  // What the open reported and survived (an optional data file missing, an empty phone table)
  // is no failure of the open; a read that needs such a file reports it again.
  node.seen.clear();
  return Nodelist(std::move(state));
}

Result<Setup> Nodelist::ReadSetup(const SetupSource& source, const OpenOptions& options) {
  const fdn::EnvLookup env = [&options](const char* name) -> const char* {
    return options.environment ? options.environment(name) : nullptr;
  };
  ApplyPlatformOptions(options);
  fdn::SetupPaths paths;
  const fdn::SetupOutcome outcome =
      !source.file.empty() ? fdn::ReadSetupFile(source.file.c_str(), paths, env)
                           : fdn::FindSetupFile(source.fd ? source.fd->c_str() : nullptr, paths, env);
  const std::string file = !source.file.empty() ? source.file : outcome.fileName;
  if (outcome.status != fdn::SetupStatus::Ok) return DescribeSetup(file, outcome);
  return Setup{file, paths.system, paths.semaphore, paths.nodelist};
}

Result<Nodelist> Nodelist::OpenSetup(const SetupSource& source, OpenOptions options) {
  const Result<Setup> setup = ReadSetup(source, options);
  if (!setup) return setup.error();
  return Open(setup->nodelist, setup->semaphore, std::move(options));
}

Result<Nodelist> Nodelist::OpenSetup(const std::string& setupFile, OpenOptions options) {
  return OpenSetup(SetupSource{setupFile, std::nullopt}, std::move(options));
}

FrontDoorNode& Nodelist::classic() { return state_->node; }

// --- Lookups -----------------------------------------------------------------------------------

Result<std::optional<Node>> Nodelist::Find(const Address& a) {
  WatchedNode& node = state_->node;
  FDNFind find;
  node.seen.clear();
  const int found = node.FindNode(find, a.zone, a.net, a.node, a.point);
  if (!node.seen.empty()) return LastError(node);
  if (found != 0) return std::optional<Node>();
  Node value;
  if (!state_->Read(find, value)) return LastError(node);
  return std::optional<Node>(std::move(value));
}

Walk Nodelist::Zones() {
  return Walk(state_.get(), [](FrontDoorNode& n, FDNFind& f) { return n.FindZones(f); });
}

Walk Nodelist::Nets(std::uint16_t zone) {
  return Walk(state_.get(), [zone](FrontDoorNode& n, FDNFind& f) { return n.FindNets(f, zone); });
}

Walk Nodelist::Nodes(std::uint16_t zone, std::uint16_t net) {
  return Walk(state_.get(),
              [zone, net](FrontDoorNode& n, FDNFind& f) { return n.FindNodes(f, zone, net); });
}

Walk Nodelist::Points(const Address& node, std::uint16_t firstPoint) {
  return Walk(state_.get(), [node, firstPoint](FrontDoorNode& n, FDNFind& f) {
    return n.FindPoints(f, node.zone, node.net, node.node, firstPoint);
  });
}

Walk Nodelist::Sysop(std::string_view name) {
  return Walk(state_.get(), [text = std::string(name)](FrontDoorNode& n, FDNFind& f) {
    return n.FindSysop(f, text.c_str());
  });
}

Result<Dialling> Nodelist::Dial(std::string_view number) {
  const std::string text(number);
  if (text.size() > fdn::kPhoneMax) {
    return PlainError("", "a phone number has at most " + std::to_string(fdn::kPhoneMax) +
                              " characters");
  }
  if (text == "DOM" || text == "INTL") {
    // The translation would take these as the names of the two default rules.
    return PlainError("", text + " names a default rule, not a phone number");
  }
  FrontDoorNode& node = state_->node;
  const std::uint32_t root = fdn::GetLE32(node.phoneHeader + fdn::kHeaderRootPage);
  return state_->Translate([&](char* out) {
    // As for a record's number: without a country code only the cost is computed.
    if (node.CountryCode() == 0) {
      node.OnError(FrontDoorNode::NoCountryCode);
      out = nullptr;
    }
    return node.TranslateNumber(text.c_str(), out, root);
  });
}

Result<Dialling> Nodelist::Dial(const Node& value) {
  FDNFind find;
  find.owner = &state_->node;
  find.zone = value.address.zone;
  find.net = value.address.net;
  find.node = value.address.node;
  find.point = value.address.point;
  find.recordRef = value.record_;
  find.stamp = value.stamp_;
  return state_->Translate([&](char* out) { return find.TranslatePhone(out); });
}

// --- Walks -------------------------------------------------------------------------------------

Walk::iterator::iterator(Nodelist::State* state, const Start& start) : state_(state) {
  Take(state_->Checked([&] { return start(state_->node, find_); }));
}

Walk::iterator& Walk::iterator::operator++() {
  Take(state_->Checked([&] { return state_->node.FindNext(find_); }));
  return *this;
}

void Walk::iterator::Take(int found) {
  done_ = found != 0;
  if (done_) return;
  current_ = Node();
  if (!state_->Read(find_, current_)) throw Failure(LastError(state_->node));
}

}  // namespace kestrel
