// The bytes of explicit index files at the offsets the reader looks at.
#include <gtest/gtest.h>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace fdtest {
namespace {

// The whole range must lie inside bytes, since nothing clamps it; the tests assert or imply the
// file size by the pages they ask for.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                                std::size_t length) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
          bytes.begin() + static_cast<std::ptrdiff_t>(offset + length)};
}

TEST(IndexEncoding, NodelistHeaderFields) {
  NodelistIndex index;
  index.rootPage = 3;
  index.extension = "123";
  index.selector = 0;
  index.countryCode = 49;
  // Three empty pages are enough here: with the header they make the four pages of the expected
  // size.
  index.pages.resize(3);
  const auto bytes = Encode(index);
  ASSERT_EQ(bytes.size(), 4u * 741);
  EXPECT_EQ(fdn::GetLE32(&bytes[8]), 3u);
  EXPECT_EQ(fdn::GetLE32(&bytes[12]), 741u);
  EXPECT_EQ(Slice(bytes, 256, 4), (std::vector<std::uint8_t>{3, '1', '2', '3'}));
  // The test sets neither revision nor pageSize, so this 2 and the 741 above are the defaults of
  // NodelistIndex.
  EXPECT_EQ(bytes[260], 2);
  EXPECT_EQ(Slice(bytes, 272, 4), (std::vector<std::uint8_t>{0, 0, 49, 0}));
}

TEST(IndexEncoding, NodelistHeaderOverrides) {
  NodelistIndex index;
  index.pageSize = 740;
  index.revision = 1;
  index.extension = "ABCDE";  // only three characters fit
  index.selector = 0x1234;
  index.pages.resize(1);
  auto bytes = Encode(index);
  EXPECT_EQ(fdn::GetLE32(&bytes[12]), 740u);
  EXPECT_EQ(bytes.size(), 2u * 741) << "pages stay at the layout's page size";
  EXPECT_EQ(Slice(bytes, 256, 5), (std::vector<std::uint8_t>{3, 'A', 'B', 'C', 1}));
  EXPECT_EQ(fdn::GetLE16(&bytes[272]), 0x1234);

  // The file cut to 100 bytes ends before the extension, so only its size can be checked. Setting
  // truncateTo back to 0 then brings the overridden length byte into view.
  index.extension = "12";
  index.extensionLengthOverride = 7;
  index.truncateTo = 100;
  bytes = Encode(index);
  EXPECT_EQ(bytes.size(), 100u);
  index.truncateTo = 0;
  bytes = Encode(index);
  // The length byte claims 7 characters while two are stored, and the third place stays zero.
  EXPECT_EQ(Slice(bytes, 256, 4), (std::vector<std::uint8_t>{7, '1', '2', 0}));
}

TEST(IndexEncoding, NodeEntryBytes) {
  NodeEntry entry;
  entry.recordRef = 0x01000007;
  entry.address = {2, 280, 1, 0};
  // Four different bytes, so a wrong byte order would show.
  entry.rightChild = 0x0A0B0C0D;
  entry.extraWord1 = -2;
  entry.extraWord2 = 0x0102;
  entry.extraByte = -1;
  NodelistIndex index;
  index.pages.resize(3);
  index.pages[2].leftChild = 9;
  // The default entry in front moves the checked one to the second slot, which tests the entry
  // size as well as the field offsets.
  index.pages[2].entries = {NodeEntry{}, entry};
  const auto bytes = Encode(index);
  const std::size_t page = 3 * 741;
  EXPECT_EQ(bytes[page], 2);
  EXPECT_EQ(fdn::GetLE32(&bytes[page + 1]), 9u);
  // Skips the count byte, the four bytes of the left child and one whole entry.
  const std::size_t at = page + 5 + 23;
  // No field covers the bytes at 8 and 22, so they stay zero. Net 280 appears as 01 18, and the
  // words -2 and 0x0102 as FE FF and 02 01.
  EXPECT_EQ(Slice(bytes, at, 23),
            (std::vector<std::uint8_t>{0x07, 0, 0, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0,  //
                                       0x00, 0x02, 0x01, 0x18, 0x00, 0x01, 0x00, 0x00,  //
                                       0xFE, 0xFF, 0x02, 0x01, 0xFF, 0}));
}

TEST(IndexEncoding, UserEntryBytes) {
  UserEntry entry;
  entry.recordRef = 0x20000010;
  entry.nameKey = MakeNameKey("Joe");
  entry.address = {2, 250, 101, 7};
  entry.rightChild = 5;
  entry.extraByte = -3;
  UserlistIndex index;
  index.pages.resize(3);
  index.pages[2].entries = {entry};
  const auto bytes = Encode(index);
  ASSERT_EQ(bytes.size(), 4u * 1061);
  EXPECT_EQ(fdn::GetLE32(&bytes[12]), 1061u);
  const std::size_t at = 3 * 1061 + 5;
  EXPECT_EQ(bytes[3 * 1061], 1);
  EXPECT_EQ(fdn::GetLE32(&bytes[at]), 0x20000010u);
  EXPECT_EQ(fdn::GetLE32(&bytes[at + 4]), 5u);
  // The key starts with 24 although only 15 characters follow it; the name is in capitals and
  // padded with blanks.
  EXPECT_EQ(Slice(bytes, at + 8, 16),
            (std::vector<std::uint8_t>{24, 'J', 'O', 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' '}));
  // The address takes eight bytes, and the extra byte -3 follows as FD.
  EXPECT_EQ(Slice(bytes, at + 24, 9),
            (std::vector<std::uint8_t>{0, 2, 0, 250, 0, 101, 0, 7, 0xFD}));
}

TEST(IndexEncoding, PhoneEntryBytes) {
  PhoneIndex index;
  index.rootPage = 0;
  index.pages.resize(2);
  // One prefix is longer than a key can hold, and the other entry claims 30 characters while
  // having two. Together they check that cutting the text and overriding its length are
  // independent.
  PhoneEntry longKey{4, std::string(25, '9'), 6};
  PhoneEntry lying{5, "49", 0, 30};
  index.pages[1].entries = {PhoneEntry{3, "DOM", 0}, longKey, lying};
  const auto bytes = Encode(index);
  ASSERT_EQ(bytes.size(), 3u * 933);
  EXPECT_EQ(fdn::GetLE32(&bytes[8]), 0u);
  EXPECT_EQ(fdn::GetLE32(&bytes[12]), 933u);
  const std::size_t at = 2 * 933 + 5;
  EXPECT_EQ(Slice(bytes, at, 12), (std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 3, 'D',
                                                             'O', 'M'}));
  EXPECT_EQ(fdn::GetLE32(&bytes[at + 29 + 4]), 6u);
  EXPECT_EQ(bytes[at + 29 + 8], 20) << "a key keeps at most 20 characters";
  // Offset 28 is the twentieth character and the last byte of the 29-byte entry.
  EXPECT_EQ(bytes[at + 29 + 28], '9');
  EXPECT_EQ(bytes[at + 58], 5);
  EXPECT_EQ(bytes[at + 58 + 8], 30);
  EXPECT_EQ(Slice(bytes, at + 58 + 9, 3), (std::vector<std::uint8_t>{'4', '9', 0}));
}

TEST(IndexEncoding, CountByte) {
  struct Case {
    std::size_t entries;
    int countOverride;
    std::uint8_t count;
    std::size_t entriesWritten;
  };
  // An override of -1 means none, so the count follows the entries up to 32. The last three cases
  // set the count byte below, just above and far above what is written.
  const Case cases[] = {
      {0, -1, 0, 0}, {5, -1, 5, 5}, {32, -1, 32, 32}, {40, -1, 32, 32},
      {3, 0, 0, 3},  {3, 33, 33, 3}, {32, 255, 255, 32},
  };
  for (const Case& c : cases) {
    NodelistIndex index;
    index.pages.resize(1);
    for (std::size_t i = 0; i < c.entries; ++i) {
      NodeEntry entry;
      // References start at 1, so a slot that was not written reads as 0 and cannot pass for the
      // first entry.
      entry.recordRef = static_cast<std::uint32_t>(i + 1);
      index.pages[0].entries.push_back(entry);
    }
    index.pages[0].countOverride = c.countOverride;
    const auto bytes = Encode(index);
    ASSERT_EQ(bytes.size(), 2u * 741);
    EXPECT_EQ(bytes[741], c.count) << c.entries << " " << c.countOverride;
    // Looks at all 32 slots, not just the written ones, to show that an overridden count neither
    // adds nor removes entries.
    for (std::size_t i = 0; i < 32; ++i) {
      const std::uint32_t expected = i < c.entriesWritten ? static_cast<std::uint32_t>(i + 1) : 0;
      EXPECT_EQ(fdn::GetLE32(&bytes[741 + 5 + i * 23]), expected) << c.entries << " " << i;
    }
  }
}

}  // namespace
}  // namespace fdtest
