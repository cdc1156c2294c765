// The record accessors of a search handle, forwarded to the handle's owner. (stub)
#include "nodelist/nodelist.h"

const char* FDNFind::SystemName() { return nullptr; }
const char* FDNFind::Location() { return nullptr; }
const char* FDNFind::SysopName() { return owner ? owner->SysopName(*this) : nullptr; }
const char* FDNFind::Phone() { return nullptr; }
std::int32_t FDNFind::Speed() { return 0; }
const char* FDNFind::ModemFlags() { return nullptr; }
std::int16_t FDNFind::TranslatePhone(char*) { return -1; }
