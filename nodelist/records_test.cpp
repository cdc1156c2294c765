#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

using fdtest::Source;

// A nodelist directory with one system from each data file, opened on demand.
class RecordsTest : public ::testing::Test {
 protected:
  static fdtest::System MakeSystem(fdtest::Address address, Source source) {
    fdtest::System s;
    s.address = address;
    s.source = source;
    return s;
  }

  void SetUp() override {
    fdtest::System raw = MakeSystem({1, 1, 1, 0}, Source::Raw);
    raw.systemName = "Sys_Name";
    raw.location = "Some_Town";
    raw.sysop = "Joe_Sysop";
    raw.phone = "1-234-567";
    raw.speed = 9600;
    raw.flags = "CM,XA";
    fdtest::System fda = MakeSystem({1, 1, 2, 0}, Source::NodeFda);
    fda.systemName = "Fda System";
    fda.location = "Fda Town";
    fda.sysop = "Fda Sysop";
    fda.phone = "49-89-123";
    fda.speedCode = 6;
    fdtest::System net = MakeSystem({1, 1, 3, 0}, Source::NetPvt);
    net.systemName = "Net_System";
    net.sysop = "Net_Sysop";
    net.speed = 2400;
    fdtest::System point = MakeSystem({1, 1, 3, 1}, Source::PointPvt);
    point.systemName = "Point_System";
    point.sysop = "Point_Sysop";
    point.speed = 19200;
    list.systems = {raw, fda, net, point};
  }

  void Write() { refs = fdtest::WriteNodelist(dir.path(), list).refs; }

  std::unique_ptr<FrontDoorNode> OpenNode(std::uint16_t options = 0) {
    auto node = std::make_unique<FrontDoorNode>(Dir().c_str(), Dir().c_str(), options,
                                                std::int16_t{0});
    EXPECT_FALSE(node->IsClosed());
    node->ClearError();
    return node;
  }

  std::string Dir() const { return dir.path() + "/"; }
  std::string File(const char* name) const { return dir / name; }

  static FDNFind Handle(FrontDoorNode& node, FDNRecordRef ref) {
    FDNFind find;
    find.owner = &node;
    find.recordRef = ref;
    return find;
  }

  kestrel_test::TempDir dir;
  fdtest::Nodelist list;
  std::vector<std::uint32_t> refs;
};

constexpr std::uint16_t kAllOnDemand = FrontDoorNode::RawNodelistOnDemand |
                                       FrontDoorNode::NodeFdaOnDemand |
                                       FrontDoorNode::NetPvtOnDemand |
                                       FrontDoorNode::PointPvtOnDemand;

struct Expected {
  const char* systemName;
  const char* location;
  const char* sysop;
  const char* phone;
  std::int32_t speed;
};

// Every data file, held open or opened per fetch, through the handle's accessors.
TEST_F(RecordsTest, AccessorsOfEachDataFile) {
  Write();
  const std::vector<Expected> expected = {
      {"Sys Name", "Some Town", "Joe Sysop", "1-234-567", 9600},
      {"Fda System", "Fda Town", "Fda Sysop", "49-89-123", 14400},
      {"Net System", "Some Town", "Net Sysop", "-Unpublished-", 2400},
      {"Point System", "Some Town", "Point Sysop", "-Unpublished-", 19200},
  };
  for (std::uint16_t options : {std::uint16_t{0}, kAllOnDemand}) {
    auto node = OpenNode(options);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("options " + std::to_string(options) + " system " + std::to_string(i));
      FDNFind find = Handle(*node, refs[i]);
      EXPECT_STREQ(find.SystemName(), expected[i].systemName);
      EXPECT_STREQ(find.Location(), expected[i].location);
      EXPECT_STREQ(find.SysopName(), expected[i].sysop);
      EXPECT_STREQ(find.Phone(), expected[i].phone);
      EXPECT_EQ(find.Speed(), expected[i].speed);
      EXPECT_EQ(node->currentRef, refs[i]);
      EXPECT_EQ(node->GetError(), 0);
    }
  }
}

// Files held open since the open stay open; on-demand files are open only during a fetch.
TEST_F(RecordsTest, HeldOpenAndPerFetchFiles) {
  Write();
  auto held = OpenNode();
  auto perFetch = OpenNode(kAllOnDemand);
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(held->notHeldOpen[slot], 0);
    EXPECT_EQ(perFetch->notHeldOpen[slot], 1);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    FDNFind a = Handle(*held, refs[i]);
    FDNFind b = Handle(*perFetch, refs[i]);
    EXPECT_NE(a.SysopName()[0], 0);
    EXPECT_NE(b.SysopName()[0], 0);
    EXPECT_EQ(held->dataFiles[i].isOpen, 1) << i;
    EXPECT_EQ(perFetch->dataFiles[i].isOpen, 0) << i;
  }
  // Windows keeps the name of a file that is held open: it cannot be deleted.
  if (kestrel_test::OnWindows()) {
    std::error_code refused;
    EXPECT_FALSE(std::filesystem::remove(File("FDNODE.FDA"), refused));
    return;
  }
  // A held file keeps answering after its name is gone; a per-fetch one is missed.
  std::filesystem::remove(File("FDNODE.FDA"));
  held->ResetRecord();
  perFetch->ResetRecord();
  FDNFind a = Handle(*held, refs[1]);
  FDNFind b = Handle(*perFetch, refs[1]);
  EXPECT_STREQ(a.SysopName(), "Fda Sysop");
  EXPECT_STREQ(b.SysopName(), "");
  EXPECT_EQ(perFetch->GetError(), FrontDoorNode::NodeFdaUnavailable);
}

// The record of the current reference is not read again: with its file gone, the accessors
// still answer from it. Another reference, or ResetRecord, reads again.
TEST_F(RecordsTest, CurrentRecordIsReadOnce) {
  Write();
  auto node = OpenNode(kAllOnDemand);
  FDNFind raw = Handle(*node, refs[0]);
  FDNFind fda = Handle(*node, refs[1]);
  ASSERT_NE(node->RecordLine(raw), nullptr);
  EXPECT_EQ(node->RecordLine(raw), nullptr);  // already current
  std::filesystem::rename(File("NODELIST.001"), File("GONE.001"));
  EXPECT_STREQ(raw.SysopName(), "Joe Sysop");
  EXPECT_STREQ(raw.SystemName(), "Sys Name");
  EXPECT_EQ(raw.Speed(), 9600);
  EXPECT_EQ(node->GetError(), 0);
  // A second handle's fetch replaces the shared record.
  EXPECT_STREQ(fda.SysopName(), "Fda Sysop");
  EXPECT_STREQ(raw.SysopName(), "");
  EXPECT_EQ(node->GetError(), FrontDoorNode::RawNodelistUnavailable);
  // The failed fetch left no record current, so the next one tries again.
  EXPECT_EQ(node->currentRef, 0u);
  std::filesystem::rename(File("GONE.001"), File("NODELIST.001"));
  EXPECT_STREQ(raw.SysopName(), "Joe Sysop");
}

// An accessor takes only its own field of a text record: the others stay as they were until they
// are asked for, and are then taken from the line already read (its file gone meanwhile), as is
// every field when ReadRecord is asked for the current record.
TEST_F(RecordsTest, AnAccessorTakesOnlyItsFieldOfATextRecord) {
  Write();
  struct Case {
    std::size_t system;
    const char* file;
    Expected expected;
  };
  const std::vector<Case> cases = {
      {0, "NODELIST.001", {"Sys Name", "Some Town", "Joe Sysop", "1-234-567", 9600}},
      {2, "FDNET.PVT", {"Net System", "Some Town", "Net Sysop", "-Unpublished-", 2400}},
      {3, "FDPOINT.PVT", {"Point System", "Some Town", "Point Sysop", "-Unpublished-", 19200}},
  };
  const auto text = [](FrontDoorNode& node, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(node.recordArea + offset));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (bool whole : {false, true}) {
      auto node = OpenNode(kAllOnDemand);
      FDNFind find = Handle(*node, refs[c.system]);
      EXPECT_STREQ(find.SysopName(), c.expected.sysop);
      EXPECT_EQ(text(*node, fdn::kRecordSystemName), "");
      EXPECT_EQ(text(*node, fdn::kRecordLocation), "");
      EXPECT_EQ(text(*node, fdn::kRecordPhone), "");
      EXPECT_EQ(node->currentSpeed, 0);
      std::filesystem::rename(File(c.file), File("GONE.TXT"));
      if (whole) {
        EXPECT_EQ(node->ReadRecord(refs[c.system]), nullptr);  // current: nothing is read
        EXPECT_EQ(text(*node, fdn::kRecordSystemName), c.expected.systemName);
        EXPECT_EQ(text(*node, fdn::kRecordLocation), c.expected.location);
        EXPECT_EQ(text(*node, fdn::kRecordPhone), c.expected.phone);
        EXPECT_EQ(node->currentSpeed, c.expected.speed);
      }
      EXPECT_EQ(find.Speed(), c.expected.speed);
      EXPECT_STREQ(find.Phone(), c.expected.phone);
      EXPECT_STREQ(find.SystemName(), c.expected.systemName);
      EXPECT_STREQ(find.Location(), c.expected.location);
      EXPECT_STREQ(find.SysopName(), c.expected.sysop);
      EXPECT_EQ(node->GetError(), 0);
      std::filesystem::rename(File("GONE.TXT"), File(c.file));
    }
  }
  FrontDoorNode closed;
  EXPECT_EQ(closed.ReadRecordFields(refs[0], FrontDoorNode::SysopField), nullptr);
  EXPECT_EQ(closed.GetError(), FrontDoorNode::NodelistClosed);
}

TEST_F(RecordsTest, NoRecordReferencesEmptyTheRecord) {
  Write();
  auto node = OpenNode();
  for (FDNRecordRef none : {FDNRecordRef{0}, FDNRecordRef{0xFFFFFFFF}}) {
    FDNFind fda = Handle(*node, refs[1]);
    ASSERT_STREQ(fda.SysopName(), "Fda Sysop");
    FDNFind find = Handle(*node, none);
    EXPECT_EQ(node->RecordLine(find), nullptr);
    EXPECT_EQ(node->currentRef, 0u);
    EXPECT_STREQ(find.SystemName(), "");
    EXPECT_STREQ(find.Location(), "");
    EXPECT_STREQ(find.SysopName(), "");
    EXPECT_STREQ(find.Phone(), "");
    EXPECT_EQ(find.Speed(), 0);
    EXPECT_EQ(node->GetError(), 0);
  }
}

TEST_F(RecordsTest, UnknownFileKindIsABadRecord) {
  Write();
  auto node = OpenNode();
  FDNFind fda = Handle(*node, refs[1]);
  ASSERT_STREQ(fda.SysopName(), "Fda Sysop");
  for (std::uint32_t kind : {0x02u, 0x11u, 0x21u, 0xFEu}) {
    FDNFind bad = Handle(*node, fdn::MakeRef(kind, 5));
    node->ClearError();
    EXPECT_EQ(node->RecordLine(bad), node->lineArea) << kind;
    EXPECT_EQ(node->GetError(), FrontDoorNode::BadRecord) << kind;
    EXPECT_STREQ(bad.SysopName(), "");
    EXPECT_EQ(bad.Speed(), 0);
    EXPECT_EQ(node->currentRef, 0u);
  }
}

// A data file that cannot be had gives its own error and empty texts, held open or not.
TEST_F(RecordsTest, UnavailableDataFiles) {
  list.omit = {"NODELIST.001", "FDNODE.FDA", "FDNET.PVT", "FDPOINT.PVT"};
  Write();
  const std::vector<std::int16_t> errors = {
      FrontDoorNode::RawNodelistUnavailable, FrontDoorNode::NodeFdaUnavailable,
      FrontDoorNode::NetPvtUnavailable, FrontDoorNode::PointPvtUnavailable};
  // The raw nodelist with a three-digit extension is needed at open unless it is on demand.
  for (std::uint16_t options : {std::uint16_t{FrontDoorNode::RawNodelistOnDemand}, kAllOnDemand}) {
    auto node = OpenNode(options);
    for (std::size_t i = 0; i < errors.size(); ++i) {
      FDNFind find = Handle(*node, refs[i]);
      node->ClearError();
      EXPECT_EQ(node->RecordLine(find), node->lineArea);
      EXPECT_EQ(node->GetError(), errors[i]) << i;
      EXPECT_STREQ(find.SysopName(), "");
      EXPECT_STREQ(find.Phone(), "");
      EXPECT_EQ(find.Speed(), 0);
    }
  }
}

TEST_F(RecordsTest, ClosedNodelist) {
  Write();
  auto node = OpenNode();
  node->Close();
  FDNFind find = Handle(*node, refs[0]);
  node->ClearError();
  EXPECT_EQ(find.Phone(), nullptr);
  EXPECT_EQ(node->GetError(), 0);
  EXPECT_EQ(find.SysopName(), nullptr);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistClosed);
  const std::vector<const char* (FrontDoorNode::*)(FDNFind&)> texts = {
      &FrontDoorNode::RecordLine, &FrontDoorNode::SystemName, &FrontDoorNode::Location,
      &FrontDoorNode::SysopName};
  for (auto text : texts) {
    node->ClearError();
    EXPECT_EQ(((*node).*text)(find), nullptr);
    EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistClosed);
  }
  node->ClearError();
  EXPECT_EQ(find.Speed(), 0);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistClosed);
  node->ClearError();
  EXPECT_EQ(node->ReadRecord(refs[0]), nullptr);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistClosed);
}

// A never-opened object (no record area of its own yet opened) answers the same way.
TEST(RecordsClosed, DefaultObjectAndHandleWithoutOwner) {
  FrontDoorNode node;
  FDNFind find;
  find.owner = &node;
  find.recordRef = fdn::MakeRef(fdn::kRefKindNodeFda, 1);
  EXPECT_EQ(find.Phone(), nullptr);
  EXPECT_EQ(node.GetError(), 0);
  EXPECT_EQ(find.SystemName(), nullptr);
  EXPECT_EQ(node.GetError(), FrontDoorNode::NodelistClosed);

  FDNFind orphan;
  char output[81] = "x";
  EXPECT_EQ(orphan.SystemName(), nullptr);
  EXPECT_EQ(orphan.Location(), nullptr);
  EXPECT_EQ(orphan.SysopName(), nullptr);
  EXPECT_EQ(orphan.Phone(), nullptr);
  EXPECT_EQ(orphan.Speed(), 0);
  EXPECT_EQ(orphan.ModemFlags(), nullptr);
  EXPECT_EQ(orphan.TranslatePhone(output), -1);
  EXPECT_EQ(orphan.TranslatePhone(nullptr), -1);
}

// Lines of a raw nodelist written as they stand; a reference points at the text after "L,".
class TextLinesTest : public RecordsTest {
 protected:
  // Writes the lines (each ended by its own line end) and returns their references.
  std::vector<FDNRecordRef> WriteRaw(const std::vector<std::string>& lines) {
    Write();
    std::string text = ";A header line\r\n";
    std::vector<FDNRecordRef> result;
    for (const std::string& line : lines) {
      text += "L,";
      result.push_back(fdn::MakeRef(fdn::kRefKindRaw, static_cast<std::uint32_t>(text.size())));
      text += line;
    }
    fdtest::WriteFile(File("NODELIST.001"), text);
    return result;
  }
};

TEST_F(TextLinesTest, FieldsOfALine) {
  struct Case {
    std::string line;
    Expected expected;
  };
  const std::string name35(35, 'S');
  const std::string sysop40(40, 'J');
  const std::vector<Case> cases = {
      {"Sys_Name,Some_Town,Joe_Sysop,1-234-567,9600,CM,XA\r\n",
       {"Sys Name", "Some Town", "Joe Sysop", "1-234-567", 9600}},
      {"A,B,C,D,2400\r\n", {"A", "B", "C", "D", 2400}},         // no flags
      {"A_1,B,C_2,D_3,28_800\r\n", {"A 1", "B", "C 2", "D 3", 28}},  // last field keeps '_'
      {"A,B_x\r\nNext,Line,Op,1,300\r\n", {"A", "B_x", "", "", 0}},  // fewer fields
      {"A,B,C,D\n", {"A", "B", "C", "D", 0}},                   // LF alone ends it
      {"A,B,C,D,1200\rX,Y\n", {"A", "B", "C", "D", 1200}},      // CR alone ends it
      {"A,B,C,D, +33600x,F\r\n", {"A", "B", "C", "D", 33600}},
      {"A,B,C,D,-5,F\r\n", {"A", "B", "C", "D", -5}},
      {"A,B,C,D,99999999999999,F\r\n", {"A", "B", "C", "D", 2147483647}},
      {name35 + ",L," + sysop40 + ",P,300\r\n",
       {"SSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", "L", "JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ", "P", 300}},
      {",,,,\r\n", {"", "", "", "", 0}},
      {"Last,Line,Op,1-2,4800", {"Last", "Line", "Op", "1-2", 4800}},  // file ends, no line end
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  const std::vector<FDNRecordRef> lineRefs = WriteRaw(lines);
  auto node = OpenNode();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].line);
    FDNFind find = Handle(*node, lineRefs[i]);
    EXPECT_STREQ(find.SystemName(), cases[i].expected.systemName);
    EXPECT_STREQ(find.Location(), cases[i].expected.location);
    EXPECT_STREQ(find.SysopName(), cases[i].expected.sysop);
    EXPECT_STREQ(find.Phone(), cases[i].expected.phone);
    EXPECT_EQ(find.Speed(), cases[i].expected.speed);
  }
}

// lineArea takes at most 253 characters of a line; a text record never fills the numeric part.
TEST_F(TextLinesTest, LongLineIsCutInTheLineArea) {
  const std::string flags(300, 'F');
  const std::vector<FDNRecordRef> lineRefs = WriteRaw({"A,B,C,D,9600," + flags + "\r\n"});
  auto node = OpenNode();
  std::memset(node->lineArea, '#', sizeof node->lineArea);
  FDNFind find = Handle(*node, lineRefs[0]);
  const char* line = node->RecordLine(find);
  ASSERT_EQ(line, node->lineArea);
  EXPECT_EQ(std::strlen(line), 253u);
  EXPECT_EQ(node->lineArea[254], '#');
  EXPECT_EQ(find.Speed(), 9600);
}

// A reference past the end of its file reads as empty, leaves no record current and is a bad
// record of that file.
TEST_F(TextLinesTest, OffsetPastTheEndReadsEmptyAndIsABadRecord) {
  const std::vector<FDNRecordRef> lineRefs = WriteRaw({"A,B,C,D,9600\r\n"});
  auto node = OpenNode();
  FDNFind good = Handle(*node, lineRefs[0]);
  ASSERT_STREQ(good.SysopName(), "C");
  const std::uintmax_t size = std::filesystem::file_size(File("NODELIST.001"));
  for (std::uint32_t offset : {static_cast<std::uint32_t>(size), 0xFFFFFFu}) {
    FDNFind past = Handle(*node, fdn::MakeRef(fdn::kRefKindRaw, offset));
    EXPECT_STREQ(past.SysopName(), "");
    EXPECT_STREQ(past.SystemName(), "");
    EXPECT_EQ(past.Speed(), 0);
    EXPECT_STREQ(node->lineArea, "");
    EXPECT_EQ(node->currentRef, 0u);
    EXPECT_EQ(node->GetError(), FrontDoorNode::BadRecord) << offset;
    EXPECT_EQ(node->ErrorFile(FrontDoorNode::BadRecord), &node->dataFiles[FrontDoorNode::RawSlot]);
    node->ClearError();
  }
  EXPECT_STREQ(good.SysopName(), "C");
  EXPECT_EQ(node->GetError(), 0);
}

// FDPOINT.PVT present but empty: every point's fetch is an empty read, reported as a bad record
// of that file whether the file is held open or opened per fetch; once the file holds the line,
// the same reference reads.
TEST_F(RecordsTest, EmptyPrivateListIsABadRecordOfThatFile) {
  Write();
  const std::vector<std::uint8_t> pointList = kestrel_test::ReadFile(File("FDPOINT.PVT"));
  for (std::uint16_t options : {std::uint16_t{0}, std::uint16_t{FrontDoorNode::PointPvtOnDemand}}) {
    fdtest::WriteFile(File("FDPOINT.PVT"), std::string());
    auto node = OpenNode(options);
    FDNFind point = Handle(*node, refs[3]);
    EXPECT_STREQ(point.SysopName(), "") << options;
    EXPECT_EQ(node->GetError(), FrontDoorNode::BadRecord) << options;
    const FDNFile* file = node->ErrorFile(FrontDoorNode::BadRecord);
    ASSERT_EQ(file, &node->dataFiles[FrontDoorNode::PointPvtSlot]) << options;
    EXPECT_EQ(std::string(file->path), Dir() + "\\FDPOINT.PVT");  // directory as normalised
    if (options == 0) continue;  // held open: the empty file stays what was opened
    fdtest::WriteFile(File("FDPOINT.PVT"), pointList);
    node->ClearError();
    EXPECT_STREQ(point.SysopName(), "Point Sysop");
    EXPECT_EQ(node->GetError(), 0);
  }
}

class NodeDataTest : public RecordsTest {
 protected:
  void WriteNodeData(const std::vector<fdtest::NodeRecord>& records) {
    Write();
    fdtest::WriteFile(File("FDNODE.FDA"), fdtest::EncodeNodeData(records));
  }
  static FDNRecordRef Record(std::uint32_t n) { return fdn::MakeRef(fdn::kRefKindNodeFda, n); }
};

// The speed code of a record by record layout (selector 0 in NODELIST.FDX: layout 1).
TEST_F(NodeDataTest, SpeedCodeByRecordLayout) {
  struct Case {
    std::uint16_t selector;
    std::uint8_t code;
    std::int32_t speed;
  };
  const std::vector<Case> cases = {{1, 6, 4800}, {0, 6, 14400}, {1, 3, 0}, {0, 3, 2400}};
  for (const Case& c : cases) {
    list.selector = c.selector;
    fdtest::NodeRecord record;
    record.speedCode = c.code;
    record.sysopName = "Op";
    WriteNodeData({record});
    auto node = OpenNode();
    EXPECT_EQ(node->recordLayout, c.selector == 0 ? 1 : 0);
    FDNFind find = Handle(*node, Record(0));
    EXPECT_EQ(find.Speed(), c.speed) << c.selector << " " << int{c.code};
    EXPECT_STREQ(node->lineArea, "");
  }
}

// A sysop length byte above the field's 36 characters is held to 36 and touches no other field.
TEST_F(NodeDataTest, LengthByteAboveCapacityIsHeldToTheField) {
  fdtest::NodeRecord record;
  record.systemName = std::string(30, 'S');
  record.phone = std::string(40, 'P');
  record.location = std::string(40, 'L');
  record.sysopName = std::string(36, 'J');
  for (int length : {37, 200, 255}) {
    record.sysopLengthOverride = length;
    Write();
    std::vector<std::uint8_t> bytes = fdtest::EncodeNodeData({record});
    // The unused bytes behind the sysop field would show in a text that runs past it.
    std::memset(bytes.data() + fdn::kRecordSysopName + 1 + fdn::kSysopNameMax, 'X', 4);
    fdtest::WriteFile(File("FDNODE.FDA"), bytes);
    auto node = OpenNode();
    FDNFind find = Handle(*node, Record(0));
    EXPECT_EQ(std::string(find.SysopName()), std::string(36, 'J')) << length;
    EXPECT_EQ(std::string(find.SystemName()), std::string(30, 'S'));
    EXPECT_EQ(std::string(find.Phone()), std::string(40, 'P'));
    EXPECT_EQ(std::string(find.Location()), std::string(40, 'L'));
  }
}

// Record numbers past the end of FDNODE.FDA, including ones whose byte offset passes 2 GiB.
TEST_F(NodeDataTest, RecordPastTheEndReadsEmptyAndIsABadRecord) {
  fdtest::NodeRecord record;
  record.sysopName = "Op";
  record.speedCode = 5;
  record.modemFlags = 3;
  WriteNodeData({record, record});
  auto node = OpenNode();
  for (std::uint32_t n : {2u, 12064515u, 12064516u, 0xFFFFFFu}) {
    FDNFind good = Handle(*node, Record(1));
    ASSERT_STREQ(good.SysopName(), "Op");
    FDNFind past = Handle(*node, Record(n));
    EXPECT_STREQ(past.SysopName(), "") << n;
    EXPECT_STREQ(past.SystemName(), "");
    EXPECT_EQ(past.Speed(), 0);
    EXPECT_EQ(node->currentRef, 0u);
    EXPECT_EQ(node->GetError(), FrontDoorNode::BadRecord) << n;
    EXPECT_EQ(node->ErrorFile(FrontDoorNode::BadRecord),
              &node->dataFiles[FrontDoorNode::NodeFdaSlot]);
    node->ClearError();
  }
}

TEST(SpeedFromCode, BothTables) {
  struct Case {
    std::uint8_t code;
    std::int32_t first;
    std::int32_t second;
  };
  const std::vector<Case> cases = {
      {0, 0, 14400},       {1, 0, 300},         {2, 300, 1200},     {3, 0, 2400},
      {4, 1200, 4800},     {5, 2400, 9600},     {6, 4800, 14400},   {7, 9600, 16800},
      {8, 0, 19200},       {9, 0, 21600},       {10, 7200, 28800},  {11, 12000, 33600},
      {12, 14400, 38400},  {13, 16800, 57600},  {14, 19200, 64000}, {15, 38400, 76800},
      {16, 57600, 115200}, {17, 64000, 128000}, {18, 0, 12000},     {19, 0, 24000},
      {20, 0, 31200},      {21, 0, 256000},     {22, 0, 14400},     {255, 0, 14400},
  };
  FrontDoorNode node;
  for (const Case& c : cases) {
    node.recordLayout = 0;
    EXPECT_EQ(node.SpeedFromCode(c.code), c.first) << int{c.code};
    node.recordLayout = 1;
    EXPECT_EQ(node.SpeedFromCode(c.code), c.second) << int{c.code};
  }
}

}  // namespace
