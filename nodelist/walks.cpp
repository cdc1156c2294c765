// Exact lookups and the walks over zones, nets, nodes and points.
//
// The walks reach each candidate with a fresh descent from the root, passing 65535 for "above
// every number"; only the node and point continuations move with the successor step, the node
// walk falling back to a descent to skip a node's points. Entries are told apart by their
// address: a zone's entry is zone:zone/0, a net's entry net/0, a point has a point number.
//
// Every walk moves strictly forward: the next node or point number is the last one + 1, and a
// number 65535 (nothing can follow it) or an entry below the walk's start (only a damaged index
// yields one) ends the walk instead of starting it over.
#include "nodelist/search_common.h"

namespace {

constexpr std::uint16_t kAbove = 0xFFFF;

// Moves start past current; false when nothing can follow current or current lies below start.
bool NextStart(std::uint16_t current, std::uint16_t& start) {
  if (current == kAbove || current < start) return false;
  start = static_cast<std::uint16_t>(current + 1);
  return true;
}

bool IsZoneEntry(const FDNFind& find) {
  return find.net == find.zone && find.node == 0 && find.point == 0;
}

bool IsNetEntry(const FDNFind& find) { return find.node == 0 && find.point == 0; }

std::int32_t Search(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t net,
                    std::uint16_t node, std::uint16_t point) {
  return self.SearchAddressIndex(self.AddressKey(zone, net, node, point),
                                 fdn::RootPage(self.nodelistHeader), find);
}

// Puts the handle on the first entry after the given address: true when there is one.
bool SeekAfter(FrontDoorNode& self, FDNFind& find, std::uint16_t zone, std::uint16_t net,
               std::uint16_t node, std::uint16_t point) {
  const std::int32_t result = Search(self, find, zone, net, node, point);
  if (result == -1) return false;
  if (result == 0) return true;
  return self.NextAddressEntry(find, nullptr) == 0;
}

bool ZoneWalk(FrontDoorNode& self, FDNFind& find, std::uint16_t after) {
  for (;;) {
    if (!SeekAfter(self, find, after, kAbove, kAbove, kAbove)) return false;
    const std::uint16_t zone = find.zone;
    if (zone <= after) return false;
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
    if (find.zone != zone || find.net <= after) return false;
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
      if (find.zone != zone || find.net != net || find.node < first) return false;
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
      if (find.point < first) return false;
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

}  // namespace

int FrontDoorNode::FindNode(FDNFind& find, std::uint16_t zone, std::uint16_t net,
                            std::uint16_t node, std::uint16_t point) {
  if (fdn::RefuseClosed(*this, find, false)) return 1;
  find.kind = FDNFind::NodeKind;
  const std::int32_t result = Search(*this, find, zone, net, node, point);
  if (result == 0 || result == -1) return 1;
  return find.Accept() ? 0 : 1;
}

int FrontDoorNode::FindZones(FDNFind& find, std::uint16_t afterZone) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  find.kind = FDNFind::ZonesKind;
  find.atEnd = 0;
  return Finish(find, ZoneWalk(*this, find, afterZone));
}

int FrontDoorNode::FindNets(FDNFind& find, std::uint16_t zone, std::uint16_t afterNet) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  find.kind = FDNFind::NetsKind;
  find.atEnd = 0;
  find.zone = zone;
  return Finish(find, NetWalk(*this, find, zone, afterNet));
}

int FrontDoorNode::FindNodes(FDNFind& find, std::uint16_t zone, std::uint16_t net,
                             std::uint16_t firstNode) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
  find.kind = FDNFind::NodesKind;
  find.atEnd = 0;
  find.zone = zone;
  find.net = net;
  return Finish(find, NodeWalk(*this, find, zone, net, firstNode));
}

int FrontDoorNode::FindPoints(FDNFind& find, std::uint16_t zone, std::uint16_t net,
                              std::uint16_t node, std::uint16_t firstPoint) {
  if (fdn::RefuseClosed(*this, find, true)) return 1;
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

int FrontDoorNode::ContinueZones(FDNFind& find) { return FindZones(find, find.zone); }

int FrontDoorNode::ContinueNets(FDNFind& find) { return FindNets(find, find.zone, find.net); }

// Steps on through the net; a point sends the walk past the rest of its node's points with a
// fresh descent. An entry outside the net, or below the node the walk stood on, ends the walk.
int FrontDoorNode::ContinueNodes(FDNFind& find) {
  const std::uint16_t zone = find.zone;
  const std::uint16_t net = find.net;
  const std::uint16_t node = find.node;
  while (NextAddressEntry(find, nullptr) == 0) {
    if (find.zone != zone || find.net != net || find.node < node) break;
    if (find.point != 0) {
      std::uint16_t next = node;
      if (!NextStart(find.node, next)) break;
      return FindNodes(find, zone, net, next);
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
  while (NextAddressEntry(find, nullptr) == 0) {
    if (find.point == point || find.node != node || find.net != net || find.zone != zone) break;
    if (find.Accept()) return 0;
  }
  return Finish(find, false);
}
