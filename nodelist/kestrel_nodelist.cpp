// The owning nodelist of the modern layer, its walks and its record values, on the classic
// searches. Every classic call is watched through the error hook: a code reported during a search
// or a record read becomes a Failure, one reported during a phone translation its Dialling's
// problem.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "nodelist/bytes.h"
#include "nodelist/kestrel.h"
#include "nodelist/layout.h"
#include "nodelist/setup_file.h"
#include "platform/platform.h"

namespace kestrel {

namespace {

// The classic object with an error hook that remembers what each operation reported.
class WatchedNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  std::int16_t OnError(std::int16_t code) override {
    seen.push_back(code);
    return FrontDoorNode::OnError(code);
  }
  std::vector<std::int16_t> seen;
};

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

Error DescribeSetup(const std::string& file, const fdn::SetupOutcome& outcome) {
  const std::string limit = std::to_string(fdn::kSetupPathField - 1);
  switch (outcome.status) {
    case fdn::SetupStatus::Ok:
      break;
    case fdn::SetupStatus::NoMemory:
      return PlainError(file, "no memory to read SETUP.FD");
    case fdn::SetupStatus::CannotOpen:
      return PlainError(file, "SETUP.FD cannot be opened", outcome.errorNumber);
    case fdn::SetupStatus::FdTooLong:
      return PlainError(file, "the SETUP.FD name is longer than " + limit + " characters");
    case fdn::SetupStatus::TooShort:
      return PlainError(file, "SETUP.FD is too short: " + std::to_string(outcome.bytesRead) +
                                  " of " + std::to_string(fdn::kSetupSize) + " bytes");
    case fdn::SetupStatus::PathTooLong:
      return PlainError(file, std::string("SETUP.FD holds a ") + outcome.pathName +
                                  " path longer than " + limit + " characters");
    case fdn::SetupStatus::ExpandedTooLong:
      return PlainError(file, std::string("the ") + outcome.pathName + " path " +
                                  outcome.pathAsRead + " is longer than " + limit +
                                  " characters once expanded");
  }
  return PlainError(file, "SETUP.FD cannot be read");
}

}  // namespace

struct Nodelist::State {
  State(const std::string& nodelistDir, const std::string& systemDir, OpenOptions options)
      : node(nodelistDir.c_str(), systemDir.c_str(),
             static_cast<std::uint16_t>(FrontDoorNode::Closed |
                                        (options.lockFile ? 0 : FrontDoorNode::NoLockFile)),
             options.task) {}

  // Runs a classic operation; a code it reports is thrown as a Failure.
  template <class Operation>
  auto Checked(Operation operation) {
    node.seen.clear();
    auto result = operation();
    if (!node.seen.empty()) throw Failure(Error::Of(node, node.seen.back()));
    return result;
  }

  // A translation by the classic object: its cost, or the problem it reported. A missing
  // country code leaves the cost standing.
  template <class Translation>
  Dialling Translate(Translation translation) {
    Dialling dialling;
    char dialable[kDialableSize] = {};
    node.seen.clear();
    const std::int16_t cost = translation(dialable);
    dialling.dialable = dialable;
    dialling.cost = cost;
    for (std::int16_t code : node.seen) {
      const bool noCountry = code == FrontDoorNode::NoCountryCode;
      if (!noCountry) dialling.cost.reset();
      // A failure of the translation says more than the missing country code before it.
      if (!noCountry || !dialling.problem) dialling.problem = Error::Of(node, code);
    }
    node.seen.clear();
    return dialling;
  }

  Node Read(FDNFind& find) {
    Node value;
    value.address = {find.zone, find.net, find.node, find.point};
    Checked([&] {
      value.system = Text(find.SystemName());
      value.location = Text(find.Location());
      value.sysop = Text(find.SysopName());
      value.phone = Text(find.Phone());
      value.speed = find.Speed();
      value.flags = Text(find.ModemFlags());
      value.status = find.Status();
      value.hub = HubOf(find, value.status);
      return 0;
    });
    value.dialling = Translate([&](char* out) { return find.TranslatePhone(out); });
    return value;
  }

  // The hub of the handle's node as FrontDoorNode::Hub finds it: the nearest Hub entry of its
  // net before it in the raw nodelist. The Hub entries of a net are found once, by their places
  // in the list, so that a walk over a net does not walk the net again for each of its nodes.
  std::optional<Address> HubOf(const FDNFind& find, std::int16_t status) {
    const FDNRecordRef ref = find.recordRef;
    if (find.point != 0 || find.node == 0 || ref == 0 || (ref >> 24) != fdn::kRefKindRaw ||
        status == FrontDoorNode::UnknownStatus) {
      return std::nullopt;
    }
    if (status == FrontDoorNode::HubStatus) return Address{find.zone, find.net, find.node, 0};
    const std::vector<NetHub>& net = HubsOfNet(find.zone, find.net);
    const std::uint32_t offset = ref & fdn::kRefPositionMask;
    auto after =
        std::lower_bound(net.begin(), net.end(), offset,
                         [](const NetHub& hub, std::uint32_t at) { return hub.offset < at; });
    if (after == net.begin()) return std::nullopt;
    return Address{find.zone, find.net, std::prev(after)->node, 0};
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
    FDNFind walk;
    for (int more = node.FindNodes(walk, zone, net, 1); more == 0; more = node.FindNext(walk)) {
      const FDNRecordRef ref = walk.recordRef;
      if (ref == 0 || (ref >> 24) != fdn::kRefKindRaw) continue;
      if (node.StatusOfRecord(ref) != FrontDoorNode::HubStatus) continue;
      found.push_back({ref & fdn::kRefPositionMask, walk.node});
    }
    std::sort(found.begin(), found.end(),
              [](const NetHub& a, const NetHub& b) { return a.offset < b.offset; });
    return hubs.emplace(key, std::move(found)).first->second;
  }

  WatchedNode node;
  std::map<std::uint32_t, std::vector<NetHub>> hubs;  // by zone << 16 | net
};

// --- Opening and closing ----------------------------------------------------------------------

Nodelist::Nodelist(std::unique_ptr<State> state) : state_(std::move(state)) {}
Nodelist::Nodelist(Nodelist&&) noexcept = default;
Nodelist& Nodelist::operator=(Nodelist&&) noexcept = default;
Nodelist::~Nodelist() = default;  // the classic destructor closes and deletes the lock file

Result<Nodelist> Nodelist::Open(const std::string& nodelistDir, const std::string& systemDir,
                                OpenOptions options) {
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

Result<Nodelist> Nodelist::OpenSetup(const std::string& setupFile, OpenOptions options) {
  fdn::SetupOutcome outcome;
  fdn::SetupPaths paths;
  if (setupFile.size() >= fdn::kSetupPathField) {
    outcome.status = fdn::SetupStatus::FdTooLong;
  } else {
    outcome = fdn::ReadSetupFile(setupFile.c_str(), paths, platform::GetEnv);
  }
  if (outcome.status != fdn::SetupStatus::Ok) return DescribeSetup(setupFile, outcome);
  return Open(paths.nodelist, paths.semaphore, options);
}

FrontDoorNode& Nodelist::classic() { return state_->node; }

// --- Lookups -----------------------------------------------------------------------------------

std::optional<Node> Nodelist::Find(const Address& a) {
  FDNFind find;
  const int found =
      state_->Checked([&] { return state_->node.FindNode(find, a.zone, a.net, a.node, a.point); });
  if (found != 0) return std::nullopt;
  return state_->Read(find);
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

Dialling Nodelist::Dial(std::string_view number) {
  const std::string text(number);
  if (text.size() > fdn::kPhoneMax) {
    Dialling refused;
    refused.problem = PlainError(
        "", "a phone number has at most " + std::to_string(fdn::kPhoneMax) + " characters");
    return refused;
  }
  if (text == "DOM" || text == "INTL") {
    // The translation would take these as the names of the two default rules.
    Dialling refused;
    refused.problem = PlainError("", text + " names a default rule, not a phone number");
    return refused;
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
  if (!done_) current_ = state_->Read(find_);
}

}  // namespace kestrel
