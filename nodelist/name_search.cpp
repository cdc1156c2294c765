// Sysop name searches in USERLIST.FDX. (stub)
#include "nodelist/nodelist.h"

int FrontDoorNode::FindSysop(FDNFind&, const char*) { return 1; }
int FrontDoorNode::ContinueSysop(FDNFind&) { return 1; }
FDNRecordRef FrontDoorNode::SearchNameIndex(const char*, std::uint32_t, FDNFind&) { return 0; }
int FrontDoorNode::NextNameMatch(FDNFind&) { return 1; }
std::uint8_t FrontDoorNode::UpCase(std::uint8_t c) { return c; }
