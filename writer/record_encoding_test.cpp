// The bytes of PHONE.FDA, FDNODE.FDA and SETUP.FD.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace fdtest {
namespace {

// Checks the encoders byte by byte against offsets and sizes written as plain numbers, so a
// changed layout constant shows up as a failure. Each test encodes a few records or paths and
// reads the result back, through TextAt for texts and GetLE16 or GetLE32 for numbers. TextAt takes
// its length from the byte at the offset and does no bounds check, so fields with an overridden
// length are read as single bytes instead.
std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(&bytes[offset + 1]), bytes[offset]);
}

TEST(RecordEncoding, PhoneRecords) {
  PhoneRecord intl{"00", -1};
  PhoneRecord longText{std::string(45, 'x'), -32768};
  PhoneRecord lying{"12", 3, 44};
  // Record n starts at n * 49, with its length byte at +4, its characters from +5 and its cost at
  // +45.
  const auto bytes = EncodePhoneData({PhoneRecord{}, intl, longText, lying});
  ASSERT_EQ(bytes.size(), 4u * 49);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(TextAt(bytes, 49 + 4), "00");
  EXPECT_EQ(static_cast<std::int16_t>(fdn::GetLE16(&bytes[49 + 45])), -1);
  EXPECT_EQ(TextAt(bytes, 2 * 49 + 4), std::string(40, 'x')) << "at most 40 characters";
  EXPECT_EQ(static_cast<std::int16_t>(fdn::GetLE16(&bytes[2 * 49 + 45])), -32768);
  // The false length 44 is even larger than the 40-character field, yet the characters stay those
  // of "12".
  EXPECT_EQ(bytes[3 * 49 + 4], 44);
  EXPECT_EQ(bytes[3 * 49 + 5], '1');
  EXPECT_EQ(fdn::GetLE16(&bytes[3 * 49 + 45]), 3);
}

TEST(RecordEncoding, NodeRecordFields) {
  NodeRecord record;
  record.cost = 7;
  // The top and bottom bits are both set, so a lost or swapped byte would show.
  record.modemFlags = 0x80000001;
  record.speedCode = 6;
  record.systemName = "Sys Name";
  record.phone = "49-89-1234";
  record.location = "Some Town";
  record.sysopName = "Joe Sysop";
  const auto bytes = EncodeNodeData({NodeRecord{}, record});
  ASSERT_EQ(bytes.size(), 2u * 178);
  const std::size_t at = 178;
  EXPECT_EQ(static_cast<std::int16_t>(fdn::GetLE16(&bytes[17])), -2) << "default: no cost";
  EXPECT_EQ(fdn::GetLE16(&bytes[at + 17]), 7);
  EXPECT_EQ(fdn::GetLE32(&bytes[at + 19]), 0x80000001u);
  EXPECT_EQ(bytes[at + 23], 6);
  EXPECT_EQ(TextAt(bytes, at + 24), "Sys Name");
  EXPECT_EQ(TextAt(bytes, at + 55), "49-89-1234");
  EXPECT_EQ(TextAt(bytes, at + 96), "Some Town");
  EXPECT_EQ(TextAt(bytes, at + 137), "Joe Sysop");
  // The encoder writes nothing before the cost at 17, so these bytes keep the zeros of the fresh
  // buffer.
  for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(bytes[at + i], 0) << i;
}

TEST(RecordEncoding, NodeRecordTextsKeepToTheirFields) {
  struct Case {
    std::string NodeRecord::*field;
    std::size_t offset;
    std::size_t capacity;
  };
  const Case cases[] = {
      {&NodeRecord::systemName, 24, 30},
      {&NodeRecord::phone, 55, 40},
      {&NodeRecord::location, 96, 40},
      {&NodeRecord::sysopName, 137, 36},
  };
  for (const Case& c : cases) {
    NodeRecord record;
    record.*c.field = std::string(60, 'y');
    const auto bytes = EncodeNodeData({record});
    EXPECT_EQ(TextAt(bytes, c.offset), std::string(c.capacity, 'y')) << c.offset;
    // The first byte after the field: for systemName 24 + 1 + 30 = 55, the length byte of the
    // empty phone. A 'y' there would mean the text ran over.
    const std::size_t next = c.offset + 1 + c.capacity;
    if (next < bytes.size()) {
      EXPECT_NE(bytes[next], 'y') << c.offset;
    }
  }
}

TEST(RecordEncoding, SysopLengthOverride) {
  NodeRecord record;
  record.sysopName = "Joe";
  record.sysopLengthOverride = 200;
  const auto bytes = EncodeNodeData({record});
  // TextAt would read 200 characters from 138 on, past the 178 bytes of the record.
  EXPECT_EQ(bytes[137], 200);
  EXPECT_EQ(bytes[138], 'J');
  EXPECT_EQ(bytes.size(), 178u);
}

TEST(SetupEncoding, PathsAtTheirOffsets) {
  const auto bytes = EncodeSetup("C:\\FD", "C:\\FD\\SEM", "/tmp/nodelist");
  ASSERT_EQ(bytes.size(), 14699u);
  // The comparison also needs the NUL after the path, which comes from the zero fill.
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[9406]), "C:\\FD");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[9619]), "C:\\FD\\SEM");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[9903]), "/tmp/nodelist");
  EXPECT_EQ(bytes[9405], 0);
  EXPECT_EQ(bytes[14698], 0);
}

TEST(SetupEncoding, SizeAndOverlongPaths) {
  // The cut at 9000 lies before the first path at 9406, so only the size can be checked.
  EXPECT_EQ(EncodeSetup("a", "b", "c", 9000).size(), 9000u);
  const auto large = EncodeSetup("a", "", "c", 20000);
  ASSERT_EQ(large.size(), 20000u);
  EXPECT_EQ(large[9903], 'c');
  // Longer than the program's 72-byte field, still written whole for tests of the refusal.
  const auto overlong = EncodeSetup(std::string(100, 's'), "", "");
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&overlong[9406])), 100u);
  // A text that would run into the next path cannot be written.
  EXPECT_THROW(EncodeSetup(std::string(213, 's'), "", ""), std::runtime_error);
  // The field spans 9619 - 9406 = 213 bytes, so 212 characters and the NUL just fill it.
  EXPECT_NO_THROW(EncodeSetup(std::string(212, 's'), "", ""));
}

}  // namespace
}  // namespace fdtest
