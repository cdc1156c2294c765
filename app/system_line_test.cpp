/*
 * Runs ReadSystemAddress over a table of address texts and checks the reading, and for accepted
 * texts the three numbers too.
 */
#include "app/system_line.h"

#include <gtest/gtest.h>

namespace {

// 65538 would turn into a plausible 2 if it were cut to 16 bits, so it must come back as
// OutOfRange. The 20-digit node checks that a long run of digits does not wrap round into the
// range. A point above 65535 is refused although the point is not stored.
TEST(ReadSystemAddress, PlainDecimalNumbersFrom0To65535) {
  struct Case {
    const char* address;
    AddressReading reading;
    SystemAddress read;  // on Ok
  } cases[] = {
      {"2:250/101", AddressReading::Ok, {2, 250, 101}},
      {"2:0250/101", AddressReading::Ok, {2, 250, 101}},
      {"2:250/101.5", AddressReading::Ok, {2, 250, 101}},
      {"0:0/0", AddressReading::Ok, {0, 0, 0}},
      {"65535:65535/65535.65535", AddressReading::Ok, {65535, 65535, 65535}},
      {"000000000000000002:250/101", AddressReading::Ok, {2, 250, 101}},
      {"65536:250/101", AddressReading::OutOfRange, {}},
      {"65538:250/101", AddressReading::OutOfRange, {}},
      {"70000:1/1", AddressReading::OutOfRange, {}},
      {"2:65536/1", AddressReading::OutOfRange, {}},
      {"2:250/99999999999999999999", AddressReading::OutOfRange, {}},
      {"2:250/101.65536", AddressReading::OutOfRange, {}},
      {"2:250/101junk", AddressReading::NotAnAddress, {}},
      {"2:250/-101", AddressReading::NotAnAddress, {}},
      {"-2:250/101", AddressReading::NotAnAddress, {}},
      {"+2:250/101", AddressReading::NotAnAddress, {}},
      {"2:250/101.", AddressReading::NotAnAddress, {}},
      {"2:250/101.5.6", AddressReading::NotAnAddress, {}},
      {"2:/101", AddressReading::NotAnAddress, {}},
      {":250/101", AddressReading::NotAnAddress, {}},
      {"2:250/", AddressReading::NotAnAddress, {}},
      {"2:250", AddressReading::NotAnAddress, {}},
      {"250/101", AddressReading::NotAnAddress, {}},
      {"2:250/101\t", AddressReading::NotAnAddress, {}},
      {"", AddressReading::NotAnAddress, {}},
  };
  for (const Case& c : cases) {
    // No accepted row contains a 9, so a number left unset would fail the comparison.
    SystemAddress read{9, 9, 9};
    EXPECT_EQ(ReadSystemAddress(c.address, read), c.reading) << c.address;
    // The other rows carry no expected address, only a reading.
    if (c.reading != AddressReading::Ok) continue;
    EXPECT_EQ(read.zone, c.read.zone) << c.address;
    EXPECT_EQ(read.net, c.read.net) << c.address;
    EXPECT_EQ(read.node, c.read.node) << c.address;
  }
}

}  // namespace
