// Phone number translation and cost through PHONE.FDX and PHONE.FDA. (stub)
#include "nodelist/nodelist.h"

std::int16_t FrontDoorNode::TranslatePhone(FDNFind&, char*) { return -1; }
std::int16_t FrontDoorNode::TranslateNumber(const char*, char*, std::uint32_t) { return -1; }
int FrontDoorNode::ComparePrefix(const char*, const std::uint8_t*, int) { return 0; }
int FrontDoorNode::DialPrefix(const char*, char*) { return 0; }
void FrontDoorNode::DialSuffix(const char*, char*) {}
int FrontDoorNode::ReadPhonePage(std::uint8_t*, std::uint32_t) { return 0; }
int FrontDoorNode::ReadPhoneRecord(std::uint8_t*, std::uint32_t) { return 0; }
