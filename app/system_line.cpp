#include "app/system_line.h"

namespace {

constexpr std::uint32_t kLargest = 65535;

// Reads the digits at text into value and moves text past them; false when there are none.
// Values above kLargest are kept at kLargest + 1, so that no count of digits overflows.
bool ReadNumber(const char*& text, std::uint32_t& value) {
  if (*text < '0' || *text > '9') return false;
  value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10 + static_cast<std::uint32_t>(*text - '0');
    if (value > kLargest) value = kLargest + 1;
    ++text;
  }
  return true;
}

}  // namespace

AddressReading ReadSystemAddress(const char* address, SystemAddress& out) {
  const char* at = address;
  std::uint32_t zone = 0, net = 0, node = 0, point = 0;
  if (!ReadNumber(at, zone) || *at++ != ':') return AddressReading::NotAnAddress;
  if (!ReadNumber(at, net) || *at++ != '/') return AddressReading::NotAnAddress;
  if (!ReadNumber(at, node)) return AddressReading::NotAnAddress;
  if (*at == '.' && !ReadNumber(++at, point)) return AddressReading::NotAnAddress;
  if (*at != '\0') return AddressReading::NotAnAddress;
  if (zone > kLargest || net > kLargest || node > kLargest || point > kLargest) {
    return AddressReading::OutOfRange;
  }
  out.zone = static_cast<std::uint16_t>(zone);
  out.net = static_cast<std::uint16_t>(net);
  out.node = static_cast<std::uint16_t>(node);
  return AddressReading::Ok;
}
