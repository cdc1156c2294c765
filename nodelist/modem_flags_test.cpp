#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

std::uint32_t Bits(std::initializer_list<int> bits) {
  std::uint32_t word = 0;
  for (int bit : bits) word |= std::uint32_t{1} << bit;
  return word;
}

struct RenderCase {
  std::int16_t layout;
  std::uint32_t word;
  const char* text;
};

TEST(RenderFlags, FollowsTheTableOfTheRecordLayout) {
  const std::vector<RenderCase> cases = {
      {0, 0, ""},
      {1, 0, ""},
      {0, Bits({1, 23}), "CM,LO"},
      {0, Bits({3, 23}), "LO,HST"},       // table order, not bit order
      {0, Bits({28, 5, 6, 19}), "FAX,XA,PEP,MAX"},
      {0, Bits({0, 13, 29, 30, 31}), ""},  // bits without a flag
      {0, Bits({4}), "H96"},
      {1, Bits({4}), "V32"},
      {1, Bits({0, 1}), "CM,MO"},
      {1, Bits({9}), ""},
      {1, Bits({9, 15, 16, 29, 30, 31}), ""},
      {1, Bits({28, 0}), "CM,V120H"},
      {1, Bits({24, 13, 14, 3}), "MN,X2C,X2S,X75"},
  };
  FrontDoorNode node;
  for (const RenderCase& c : cases) {
    node.recordLayout = c.layout;
    EXPECT_STREQ(node.RenderFlags(c.word), c.text) << "layout " << c.layout << " word " << std::hex
                                                   << c.word;
  }
}

// Each flag of a layout, alone and all together in the table's order.
TEST(RenderFlags, EveryFlagOfBothLayouts) {
  struct Row {
    int bit;
    const char* text;
  };
  const std::vector<Row> first = {
      {1, "CM"},      {2, "MO"},      {23, "LO"},  {12, "MNP"}, {14, "V32"}, {21, "V32B"},
      {17, "V42"},    {20, "V42B"},   {15, "V33"}, {16, "V34"}, {24, "ZYX"}, {3, "HST"},
      {4, "H96"},     {22, "H16"},    {28, "FAX"}, {19, "XA"},  {8, "XB"},   {18, "XC"},
      {10, "XP"},     {9, "XR"},      {11, "XW"},  {7, "XX"},   {25, "UISDNA"},
      {26, "UISDNB"}, {27, "UISDNC"}, {5, "PEP"},  {6, "MAX"}};
  const std::vector<Row> second = {
      {0, "CM"},     {1, "MO"},     {2, "LO"},    {3, "MN"},     {4, "V32"},    {5, "V32B"},
      {6, "V42"},    {7, "V42B"},   {8, "V34"},   {10, "ZYX"},   {11, "HST"},   {12, "FAX"},
      {13, "X2C"},   {14, "X2S"},   {17, "XA"},   {18, "XB"},    {19, "XC"},    {20, "XP"},
      {21, "XR"},    {22, "XW"},    {23, "XX"},   {24, "X75"},   {25, "V110L"}, {26, "V110H"},
      {27, "V120L"}, {28, "V120H"}};
  FrontDoorNode node;
  for (std::int16_t layout : {std::int16_t{0}, std::int16_t{1}}) {
    node.recordLayout = layout;
    const auto& rows = layout == 0 ? first : second;
    std::uint32_t word = 0;
    std::string joined;
    std::size_t joinedFlags = 0;
    for (const Row& row : rows) {
      EXPECT_STREQ(node.RenderFlags(std::uint32_t{1} << row.bit), row.text) << layout;
      // Without the ISDN flags (bits 25 and up, five characters or more) the rest fits whole.
      if (std::strlen(row.text) >= 5 && row.bit >= 25) continue;
      word |= std::uint32_t{1} << row.bit;
      joined += (joined.empty() ? "" : ",") + std::string(row.text);
      ++joinedFlags;
    }
    EXPECT_GT(joinedFlags, 20u);
    EXPECT_EQ(node.RenderFlags(word), joined) << layout;
  }
}

// With every bit set both layouts need more than the 99 characters of the text area: whole flags
// are dropped from the end, and the area's last byte stays untouched.
TEST(RenderFlags, EveryBitSetKeepsWholeFlagsWithinTheArea) {
  FrontDoorNode node;
  struct Full {
    std::int16_t layout;
    const char* text;
  };
  const std::vector<Full> cases = {
      {0, "CM,MO,LO,MNP,V32,V32B,V42,V42B,V33,V34,ZYX,HST,H96,H16,FAX,XA,XB,XC,XP,XR,XW,XX,"
          "UISDNA,UISDNB"},
      {1, "CM,MO,LO,MN,V32,V32B,V42,V42B,V34,ZYX,HST,FAX,X2C,X2S,XA,XB,XC,XP,XR,XW,XX,X75,"
          "V110L,V110H,V120L"},
  };
  for (const Full& c : cases) {
    node.recordLayout = c.layout;
    std::memset(node.flagText, 'z', sizeof node.flagText);
    const char* text = node.RenderFlags(0xFFFFFFFF);
    EXPECT_EQ(text, node.flagText);
    EXPECT_STREQ(text, c.text) << c.layout;
    EXPECT_LE(std::strlen(text), 99u);
    EXPECT_EQ(node.flagText[99], 'z');
  }
}

// A directory with FDNODE.FDA records and a raw nodelist whose lines are written as they stand.
class ModemFlagsTest : public ::testing::Test {
 protected:
  // Writes the nodelist; lines go to the raw nodelist and get references, in order. The
  // object of an earlier write goes first: the files it holds deny writing.
  void Write(std::uint16_t selector, const std::vector<std::uint32_t>& words,
             const std::vector<std::string>& lines) {
    node.reset();
    fdtest::Nodelist list;
    fdtest::System fda;
    fda.address = {1, 1, 1, 0};
    fda.source = fdtest::Source::NodeFda;
    list.systems = {fda};
    list.selector = selector;
    fdtest::WriteNodelist(dir.path(), list);
    std::vector<fdtest::NodeRecord> records(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) records[i].modemFlags = words[i];
    fdtest::WriteFile(dir / "FDNODE.FDA", fdtest::EncodeNodeData(records));
    std::string text = ";A header\r\n";
    lineRefs.clear();
    for (const std::string& line : lines) {
      text += ",1,";
      lineRefs.push_back(fdn::MakeRef(fdn::kRefKindRaw, static_cast<std::uint32_t>(text.size())));
      text += line + "\r\n";
    }
    fdtest::WriteFile(dir / "NODELIST.001", text);
    const std::string path = dir.path() + "/";
    node = std::make_unique<FrontDoorNode>(path.c_str(), path.c_str(), std::int16_t{0});
    ASSERT_FALSE(node->IsClosed());
    node->ClearError();
  }

  const char* Flags(FDNRecordRef ref) {
    FDNFind find;
    find.owner = node.get();
    find.recordRef = ref;
    return find.ModemFlags();
  }

  static FDNRecordRef Record(std::uint32_t n) { return fdn::MakeRef(fdn::kRefKindNodeFda, n); }

  kestrel_test::TempDir dir;
  std::unique_ptr<FrontDoorNode> node;
  std::vector<FDNRecordRef> lineRefs;
};

// An FDNODE.FDA record's word is rendered in the layout NODELIST.FDX selects (selector 0: the
// second), a text record's flags field comes back exactly as the line holds it.
TEST_F(ModemFlagsTest, FlagWordsAndFlagFields) {
  const std::vector<std::string> lines = {
      "Sys,Town,Op,1-2,9600,CM,XA,V32B",  "Sys,Town,Op,1-2,9600,CM,XA,V32B,",
      "Sys,Town,Op,1-2,9600,U_ISDN,X_1",  "Sys,Town,Op,1-2,9600",
      "Sys,Town,Op,1-2,9600,",            "Sys,Town",
  };
  const std::vector<std::string> fields = {"CM,XA,V32B", "CM,XA,V32B,", "U_ISDN,X_1", "", "", ""};
  const std::uint32_t word = (1u << 0) | (1u << 1) | (1u << 23);
  for (std::uint16_t selector : {std::uint16_t{1}, std::uint16_t{0}}) {
    Write(selector, {0, word}, lines);
    EXPECT_STREQ(Flags(Record(1)), selector == 1 ? "CM,LO" : "CM,MO,XX");
    EXPECT_STREQ(Flags(Record(0)), "");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const char* flags = Flags(lineRefs[i]);
      EXPECT_STREQ(flags, fields[i].c_str()) << lines[i];
      EXPECT_EQ(flags + std::strlen(flags), node->lineArea + std::strlen(node->lineArea));
      // A text record leaves the word of the last FDNODE.FDA record alone, so it counts only
      // for FDNODE.FDA references.
      EXPECT_STREQ(Flags(Record(1)), selector == 1 ? "CM,LO" : "CM,MO,XX");
    }
    EXPECT_EQ(node->GetError(), 0);
  }
}

TEST_F(ModemFlagsTest, EmptyRecordsAndClosedNodelist) {
  Write(1, {1u << 1}, {"Sys,Town,Op,1-2,9600,CM"});
  for (FDNRecordRef none : {FDNRecordRef{0}, FDNRecordRef{0xFFFFFFFF}}) {
    ASSERT_STREQ(Flags(Record(0)), "CM");
    EXPECT_STREQ(Flags(none), "") << std::hex << none;
  }
  EXPECT_EQ(node->GetError(), 0);
  // Past the end of FDNODE.FDA or of the raw nodelist: the record cannot be read.
  for (FDNRecordRef past :
       {Record(1), Record(0xFFFFFF), fdn::MakeRef(fdn::kRefKindRaw, 0xFFFFFF)}) {
    ASSERT_STREQ(Flags(Record(0)), "CM");
    node->ClearError();
    EXPECT_STREQ(Flags(past), "") << std::hex << past;
    EXPECT_EQ(node->GetError(), FrontDoorNode::BadRecord) << std::hex << past;
  }
  node->ClearError();
  ASSERT_STREQ(Flags(lineRefs[0]), "CM");
  EXPECT_STREQ(Flags(fdn::MakeRef(0x02, 1)), "");
  EXPECT_EQ(node->GetError(), FrontDoorNode::BadRecord);
  node->Close();
  node->ClearError();
  EXPECT_EQ(Flags(Record(0)), nullptr);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistClosed);
}

}  // namespace
