// The node address of a System line: "zone:net/node", each a plain decimal number from 0 to
// 65535 (digits only, leading zeros allowed), optionally followed by ".point" (read and then
// not used: every point of the node is exported). Nothing else may follow within the address
// text, which is the System value up to its first blank.
#pragma once

#include <cstdint>

enum class AddressReading {
  Ok,
  NotAnAddress,  // no zone:net/node of digits, or something else after the node (or point)
  OutOfRange,    // zone:net/node of digits, one of them above 65535
};

struct SystemAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
};

// Reads address (the whole text) into out; out is set only on Ok.
AddressReading ReadSystemAddress(const char* address, SystemAddress& out);
