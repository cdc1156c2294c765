// Speed codes of FDNODE.FDA records in bits per second, one table per record layout.
#include <array>

#include <kestrel/nodelist/nodelist.h>

namespace {

// Index: the speed code; codes past the end of a table take its default.
constexpr std::array<std::int32_t, 22> kFirstLayoutSpeeds = {
    0,     0,     300,   0,     1200,  2400,  4800,  9600,  0, 0, 7200,
    12000, 14400, 16800, 19200, 38400, 57600, 64000, 0,     0, 0, 0};
constexpr std::int32_t kFirstLayoutDefault = 0;

constexpr std::array<std::int32_t, 22> kSecondLayoutSpeeds = {
    14400, 300,   1200,  2400,  4800,   9600,   14400, 16800, 19200, 21600, 28800,
    33600, 38400, 57600, 64000, 76800, 115200, 128000, 12000, 24000, 31200, 256000};
constexpr std::int32_t kSecondLayoutDefault = 14400;

}  // namespace

std::int32_t FrontDoorNode::SpeedFromCode(std::uint8_t code) const {
  const bool second = recordLayout != 0;
  const auto& table = second ? kSecondLayoutSpeeds : kFirstLayoutSpeeds;
  if (code >= table.size()) return second ? kSecondLayoutDefault : kFirstLayoutDefault;
  return table[code];
}
