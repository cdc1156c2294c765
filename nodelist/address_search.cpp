// Descent and successor step in NODELIST.FDX. (stub)
#include "nodelist/nodelist.h"

std::int32_t FrontDoorNode::SearchAddressIndex(const char*, std::uint32_t, FDNFind&) { return -1; }
int FrontDoorNode::NextAddressEntry(FDNFind&, const std::uint8_t*) { return 1; }
