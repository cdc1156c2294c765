// Address keys, key comparison and the index page fetch. (stub)
#include "nodelist/nodelist.h"

const char* FrontDoorNode::AddressKey(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {
  return addressKeyBuffer;
}
const char* FrontDoorNode::EntryKey(const std::uint8_t*) { return entryKeyBuffer; }
int FrontDoorNode::CompareKeys(const char*, const char*) { return 0; }
int FrontDoorNode::ReadNodelistPage(std::uint8_t*, std::uint32_t) { return 1; }
int FrontDoorNode::ReadUserlistPage(std::uint8_t*, std::uint32_t) { return 1; }
