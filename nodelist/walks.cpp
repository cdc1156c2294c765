// Exact lookups and the walks over zones, nets, nodes and points.
//
// The walks reach each candidate with a fresh descent from the root, passing 65535 for "above
// every number"; only the node and point continuations move with the successor step, the node
// walk falling back to a descent to skip a node's points. Entries are told apart by their
// address: a zone's entry is zone:zone/0, a net's entry net/0, a point has a point number.
//
// Every walk moves strictly forward. A descent starts past the last entry reported (the next node
// or point number is the last one + 1; a number 65535, which nothing can follow, ends the walk
// instead of starting it over), and the successor step only ever reaches an entry whose address
// sorts after the one it left (search_path.cpp). Besides, a walk takes no more steps than
// NODELIST.FDX can hold entries. An entry before the walk's place, which only a damaged index
// yields, or a walk past its bound ends the walk with error 23.
#include "nodelist/search_common.h"

namespace {

constexpr std::uint16_t kAbove = 0xFFFF;

// Moves start past current; false when nothing can follow current.
bool NextStart(std::uint16_t current, std::uint16_t& start) {
  if (current == kAbove) return false;
  start = static_cast<std::uint16_t>(current + 1);
  return true;
}

bool IsZoneEntry(const FDNFind& find) {
  return find.net == find.zone && find.node == 0 && find.point == 0;
}

bool IsNetEntry(const FDNFind& find) { return find.node == 0 && find.point == 0; }

// Ends a walk on a damaged index: an entry out of order, or more steps than entries.
bool Damaged(FrontDoorNode& self, FDNFind& find) {
  find.depth = 0;
  self.OnError(FrontDoorNode::NodelistIdxEmpty);
  return false;
}

std::int32_t Search(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t net,
                    std::uint16_t node, std::uint16_t point) {
  return self.SearchAddressIndex(self.AddressKey(zone, net, node, point),
                                 fdn::RootPage(self.nodelistHeader), find);
}

// One successor step of a walk: true when the handle moved to the next entry. A step past the
// walk's bound ends it as a damaged index.
bool Step(FrontDoorNode& self, FDNFind& find) {
  if (self.NextAddressEntry(find, nullptr) != 0) return false;
  const bool onDemand = (self.options & FrontDoorNode::NodelistIdxOnDemand) != 0;
  return fdn::CountStep(find, self.nodelistIdx, onDemand, fdn::kNodelistPageSize) ||
         Damaged(self, find);
}

// Puts the handle on the first entry after the given address: true when there is one.
bool SeekAfter(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t net,
               std::uint16_t node, std::uint16_t point) {
  const std::int32_t result = Search(self, find, zone, net, node, point);
  if (result == -1) return false;
  if (result == 0) return true;
  return Step(self, find);
}

bool ZoneWalk(FrontDoorNode& self, FDNFind& find, std::uint16_t after) {
  for (;;) {
    if (!SeekAfter(self, find, after, kAbove, kAbove, kAbove)) return false;
    const std::uint16_t zone = find.zone;
    if (zone <= after) return Damaged(self, find);
    if (IsZoneEntry(find) && find.Accept()) return true;
    after = zone;
    if (IsZoneEntry(find) || find.net >= zone) continue;
    // The zone starts below its own entry's place; look that entry up.
    const std::int32_t result = Search(self, find, zone, zone, 0, 0);
    if (result == -1) return false;
    if (result != 0 && find.Accept()) return true;
  }
}

bool NetWalk(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t after) {
  for (;;) {
    if (!SeekAfter(self, find, zone, after, kAbove, kAbove)) return false;
    if (find.zone != zone) return false;
    if (find.net <= after) return Damaged(self, find);
    if (IsNetEntry(find) && find.Accept()) return true;
    after = find.net;
  }
}

bool NodeWalk(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t net,
              std::uint16_t first) {
  for (;;) {
    const std::int32_t result = Search(self, find, zone, net, first, 0);
    if (result == -1) return false;
    if (result == 0) {
      if (find.zone != zone || find.net != net) return false;
      if (find.node < first) return Damaged(self, find);
      if (find.point == 0 && find.Accept()) return true;
    } else if (find.Accept()) {
      return true;
    }
    if (!NextStart(find.node, first)) return false;
  }
}

bool PointWalk(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t net,
               std::uint16_t node, std::uint16_t first) {
  for (;;) {
    const std::int32_t result = Search(self, find, zone, net, node, first);
    if (result == -1) return false;
    if (result == 0) {
      if (find.zone != zone || find.net != net || find.node != node) return false;
      if (find.point < first) return Damaged(self, find);
    }
    if (find.Accept()) return true;
    if (!NextStart(find.point, first)) return false;
  }
}

int Finish(FDNFind& find, bool found) {
  if (found) return 0;
  find.atEnd = 1;
  return 1;
}

// The walks from their start, shared by the Find operations and the continuations.
int Zones(FrontDoorNode& self, FDNFind& find, std::uint16_t afterZone) {
  find.kind = FDNFind::ZonesKind;
  find.atEnd = 0;
  return Finish(find, ZoneWalk(self, find, afterZone));
}

int Nets(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t afterNet) {
  find.kind = FDNFind::NetsKind;
  find.atEnd = 0;
  find.zone = zone;
  return Finish(find, NetWalk(self, find, zone, afterNet));
}

int Nodes(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t net,
          std::uint16_t firstNode) {
  find.kind = FDNFind::NodesKind;
  find.atEnd = 0;
  find.zone = zone;
  find.net = net;
  return Finish(find, NodeWalk(self, find, zone, net, firstNode));
}

}  // namespace

int FrontDoorNode::FindNode(FDNFind& find, std::uint16_t zone, std::uint16_t net,
                            std::uint16_t node, std::uint16_t point) {
  if (fdn::RefuseClosed(*this, find, false)) return 1;
  find.kind = FDNFind::NodeKind;
  fdn::StartStepCount(find);
  const std::int32_t result = Search(*this, find, zone, net, node, point);
  if (result == 0 || result == -1) return 1;
  return find.Accept() ? 0 : 1;
}

int FrontDoorNode::FindZones(FDNFind& find, std::uint16_t afterZone) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  fdn::StartStepCount(find);
  return Zones(*this, find, afterZone);
}

int FrontDoorNode::FindNets(FDNFind& find, std::uint16_t zone, std::uint16_t afterNet) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  fdn::StartStepCount(find);
  return Nets(*this, find, zone, afterNet);
}

int FrontDoorNode::FindNodes(FDNFind& find, std::uint16_t zone, std::uint16_t net,
                             std::uint16_t firstNode) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  fdn::StartStepCount(find);
  return Nodes(*this, find, zone, net, firstNode);
}

int FrontDoorNode::FindPoints(FDNFind& find, std::uint16_t zone, std::uint16_t net,
                              std::uint16_t node, std::uint16_t firstPoint) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  fdn::StartStepCount(find);
  find.kind = FDNFind::PointsKind;
  find.atEnd = 0;
  find.zone = zone;
  find.net = net;
  find.node = node;
  return Finish(find, PointWalk(*this, find, zone, net, node, firstPoint));
}

int FrontDoorNode::FindNext(FDNFind& find) {
  if (IsClosed()) {
    find.owner = this;
    find.recordRef = 0;
    OnError(NodelistClosed);
    return 1;
  }
  if (find.stamp < openTime || find.owner != this) {
    OnError(StaleFind);
    return 1;
  }
  switch (find.kind) {
    case FDNFind::SysopKind:
      return ContinueSysop(find);
    case FDNFind::ZonesKind:
      return ContinueZones(find);
    case FDNFind::NetsKind:
      return ContinueNets(find);
    case FDNFind::NodesKind:
      return ContinueNodes(find);
    case FDNFind::PointsKind:
      return ContinuePoints(find);
    default:
      return Finish(find, false);
  }
}

// The continuations go on with the steps the handle has left.
int FrontDoorNode::ContinueZones(FDNFind& find) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  return Zones(*this, find, find.zone);
}

int FrontDoorNode::ContinueNets(FDNFind& find) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  return Nets(*this, find, find.zone, find.net);
}

// Steps on through the net; a point sends the walk past the rest of its node's points with a
// fresh descent. An entry outside the net ends the walk.
int FrontDoorNode::ContinueNodes(FDNFind& find) {
  const std::uint16_t zone = find.zone;
  const std::uint16_t net = find.net;
  while (Step(*this, find)) {
    if (find.zone != zone || find.net != net) break;
    if (find.point != 0) {
      std::uint16_t next = 0;
      if (!NextStart(find.node, next)) break;
      return Nodes(*this, find, zone, net, next);
    }
    if (find.Accept()) return 0;
  }
  return Finish(find, false);
}

int FrontDoorNode::ContinuePoints(FDNFind& find) {
  const std::uint16_t zone = find.zone;
  const std::uint16_t net = find.net;
  const std::uint16_t node = find.node;
  const std::uint16_t point = find.point;
  while (Step(*this, find)) {
    if (find.point == point || find.node != node || find.net != net || find.zone != zone) break;
    if (find.Accept()) return 0;
  }
  return Finish(find, false);
}
