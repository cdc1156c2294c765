// Exact lookups and the walks over zones, nets, nodes and points. (stub)
#include "nodelist/nodelist.h"

int FrontDoorNode::FindNode(FDNFind&, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {
  return 1;
}
int FrontDoorNode::FindZones(FDNFind&, std::uint16_t) { return 1; }
int FrontDoorNode::FindNets(FDNFind&, std::uint16_t, std::uint16_t) { return 1; }
int FrontDoorNode::FindNodes(FDNFind&, std::uint16_t, std::uint16_t, std::uint16_t) { return 1; }
int FrontDoorNode::FindPoints(FDNFind& f, std::uint16_t, std::uint16_t, std::uint16_t,
                              std::uint16_t) {
  f.atEnd = 1;
  return 1;
}
int FrontDoorNode::FindNext(FDNFind&) { return 1; }
int FrontDoorNode::ContinueZones(FDNFind&) { return 1; }
int FrontDoorNode::ContinueNets(FDNFind&) { return 1; }
int FrontDoorNode::ContinueNodes(FDNFind&) { return 1; }
int FrontDoorNode::ContinuePoints(FDNFind&) { return 1; }
