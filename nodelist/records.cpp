// Node records from FDNODE.FDA and the text nodelists. (stub)
#include "nodelist/nodelist.h"

const char* FrontDoorNode::ReadRecord(FDNRecordRef) { return nullptr; }
const char* FrontDoorNode::RecordLine(FDNFind&) { return nullptr; }
const char* FrontDoorNode::SystemName(FDNFind&) { return nullptr; }
const char* FrontDoorNode::Location(FDNFind&) { return nullptr; }
const char* FrontDoorNode::SysopName(FDNFind&) { return nullptr; }
const char* FrontDoorNode::Phone(FDNFind&) { return nullptr; }
std::int32_t FrontDoorNode::Speed(FDNFind&) { return 0; }
std::int32_t FrontDoorNode::SpeedFromCode(std::uint8_t) const { return 0; }
char* FrontDoorNode::ReadLine(FDNFile&, char* area, std::size_t) { return area; }
const char* FrontDoorNode::FieldStart(const char* text, int) { return text; }
void FrontDoorNode::CopyField(const char*, int, char* destination, std::size_t) {
  destination[0] = 0;
}
