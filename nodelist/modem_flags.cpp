// Modem capability flags as nodelist flag text. (stub)
#include "nodelist/nodelist.h"

const char* FrontDoorNode::ModemFlags(FDNFind&) { return nullptr; }
const char* FrontDoorNode::RenderFlags(std::uint32_t) { return flagText; }
