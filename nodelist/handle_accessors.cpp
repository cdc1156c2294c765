// The record accessors of a search handle, forwarded to the handle's owner. A handle without an
// owner (no search made yet) answers null, 0 or -1.
#include <kestrel/nodelist/nodelist.h>

const char* FDNFind::SystemName() { return owner ? owner->SystemName(*this) : nullptr; }
const char* FDNFind::Location() { return owner ? owner->Location(*this) : nullptr; }
const char* FDNFind::SysopName() { return owner ? owner->SysopName(*this) : nullptr; }
std::int16_t FDNFind::Status() {
  return owner ? owner->Status(*this) : std::int16_t{FrontDoorNode::UnknownStatus};
}
std::int32_t FDNFind::Hub() { return owner ? owner->Hub(*this) : -1; }
const char* FDNFind::Phone() { return owner ? owner->Phone(*this) : nullptr; }
std::int32_t FDNFind::Speed() { return owner ? owner->Speed(*this) : 0; }
const char* FDNFind::ModemFlags() { return owner ? owner->ModemFlags(*this) : nullptr; }
std::int16_t FDNFind::TranslatePhone(char* output) {
  return owner ? owner->TranslatePhone(*this, output) : -1;
}
