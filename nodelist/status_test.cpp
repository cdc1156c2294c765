// Status and hub of a system from the lines of a nodelist kept as published.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kestrel/nodelist/kestrel.h>
#include <kestrel/nodelist/nodelist.h>
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

using fdtest::Address;
using fdtest::Source;

// The list's own order: hubs and members are not in address order, and net 251 follows.
const std::string kRaw =
    ";A a nodelist\r\n"
    "Zone,2,Z,T,Zed,-,9600\r\n"
    "Region,24,R,T,Rita,-,9600\r\n"
    ",3,Indie,T,Ida,-,9600\r\n"
    "Host,250,H,T,Hal,-,9600\r\n"
    ",1,Before,T,Bea,-,9600\r\n"
    "Hub,100,Hub_One,T,Hugo,-,9600\r\n"
    ",101,Member,T,Mona,-,9600,CM\r\n"
    "pvt,102,Private,T,Paul,-Unpublished-,9600\r\n"
    "HOLD,103,Held,T,Hilda,-,9600\r\n"
    "Hub,200,Hub_Two,T,Hans,-,9600\r\n"
    "Down,5,Down,T,Dora,-,9600\r\n"
    ",201,Member_Two,T,Moritz,-,9600\r\n"
    "Odd,202,Odd,T,Otto,-,9600\r\n"
    "Host,251,H2,T,Hank,-,9600\r\n"
    ",1,Other_Net,T,Olaf,-,9600\r\n";
// A point list that begins with its Boss line.
const std::string kPoints =
    "Boss,2:250/300,Boss_Node,T,Bob,-,9600\n"
    ",1,Point,T,Pia,-,9600\n"
    "Pvt,2,Quiet,T,Quinn,-,9600\n";

// Finds the system name field by the commas on both sides, so "Down" skips the keyword that begins
// its line and matches the third field. The name must occur in text, since npos + 1 wraps to 0.
// The result is a view, so text must outlive it.
std::string_view FieldsOf(const std::string& text, const char* systemName) {
  const std::size_t at = text.find(std::string(",") + systemName + ",") + 1;
  return std::string_view(text).substr(at, text.find('\n', at) - at - 1);
}

// Writes the same small nodelist into a fresh directory for each test. The addresses are set by
// hand beside the line fields, so a test can tell address order from the order of the lines in
// kRaw.
class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fdtest::LargeNodelist list;
    const auto raw = [](Address a, const char* name) {
      return fdtest::LineSystem{a, Source::Raw, FieldsOf(kRaw, name)};
    };
    // Listed in address order, unlike kRaw: 2:250/5 comes before both hubs here, but its line
    // follows Hub 200. The Boss entry takes the 22 characters from byte 15 of kPoints, just after
    // "Boss,2:250/300,", so its look-back reaches the start of the file.
    list.systems = {
        raw({2, 2, 0, 0}, "Z"),
        raw({2, 24, 0, 0}, "R"),
        raw({2, 24, 3, 0}, "Indie"),
        raw({2, 250, 0, 0}, "H"),
        raw({2, 250, 1, 0}, "Before"),
        raw({2, 250, 5, 0}, "Down"),
        raw({2, 250, 100, 0}, "Hub_One"),
        raw({2, 250, 101, 0}, "Member"),
        raw({2, 250, 102, 0}, "Private"),
        raw({2, 250, 103, 0}, "Held"),
        raw({2, 250, 200, 0}, "Hub_Two"),
        raw({2, 250, 201, 0}, "Member_Two"),
        raw({2, 250, 202, 0}, "Odd"),
        {{2, 250, 300, 0}, Source::PointPvt, std::string_view(kPoints).substr(15, 22)},
        {{2, 250, 300, 1}, Source::PointPvt, FieldsOf(kPoints, "Point")},
        {{2, 250, 300, 2}, Source::PointPvt, FieldsOf(kPoints, "Quiet")},
        {{2, 250, 400, 0}, Source::NodeFda, "Fda,T,Fred,-,9600"},
        raw({2, 251, 0, 0}, "H2"),
        raw({2, 251, 1, 0}, "Other_Net"),
    };
    // The whole text goes in, not just the fields picked above, because the status is read from
    // the keyword that stands before a record's system name.
    list.rawText = kRaw;
    list.pointPvtText = kPoints;
    fdtest::WriteLargeNodelist(dir.path(), list);
  }

  std::unique_ptr<FrontDoorNode> Open(std::uint16_t options = 0) {
    auto node = std::make_unique<FrontDoorNode>(
        (dir.path() + "/").c_str(), (dir.path() + "/").c_str(), options, std::int16_t{0});
    // EXPECT rather than ASSERT, as ASSERT needs a function that returns void.
    EXPECT_FALSE(node->IsClosed());
    return node;
  }

  kestrel_test::TempDir dir;
};

TEST_F(StatusTest, StatusAndHubOfEveryKindOfLine) {
  struct Case {
    Address address;
    std::int16_t status;
    std::int32_t hub;
    const char* sysop;
  };
  // A hub of -1 has several causes here: no Hub line earlier in the same net, an unknown keyword,
  // or a record that is not from the raw nodelist. For 2:250/101 the line of Hub 200 comes too
  // late, which leaves 100; for 2:250/5 both hubs come earlier and the nearer one, 200, wins.
  const Case cases[] = {
      {{2, 2, 0, 0}, FrontDoorNode::ZoneStatus, -1, "Zed"},
      {{2, 24, 0, 0}, FrontDoorNode::RegionStatus, -1, "Rita"},
      {{2, 24, 3, 0}, FrontDoorNode::NodeStatus, -1, "Ida"},
      {{2, 250, 0, 0}, FrontDoorNode::HostStatus, -1, "Hal"},
      {{2, 250, 1, 0}, FrontDoorNode::NodeStatus, -1, "Bea"},  // before any hub
      {{2, 250, 100, 0}, FrontDoorNode::HubStatus, 100, "Hugo"},
      {{2, 250, 101, 0}, FrontDoorNode::NodeStatus, 100, "Mona"},
      {{2, 250, 102, 0}, FrontDoorNode::PvtStatus, 100, "Paul"},
      {{2, 250, 103, 0}, FrontDoorNode::HoldStatus, 100, "Hilda"},
      {{2, 250, 200, 0}, FrontDoorNode::HubStatus, 200, "Hans"},
      {{2, 250, 5, 0}, FrontDoorNode::DownStatus, 200, "Dora"},  // the list's order counts
      {{2, 250, 201, 0}, FrontDoorNode::NodeStatus, 200, "Moritz"},
      {{2, 250, 202, 0}, FrontDoorNode::UnknownStatus, -1, "Otto"},
      {{2, 250, 300, 0}, FrontDoorNode::NodeStatus, -1, "Bob"},  // a Boss line, at the file start
      {{2, 250, 300, 1}, FrontDoorNode::NodeStatus, -1, "Pia"},
      {{2, 250, 300, 2}, FrontDoorNode::PvtStatus, -1, "Quinn"},
      {{2, 250, 400, 0}, FrontDoorNode::UnknownStatus, -1, "Fred"},  // FDNODE.FDA
      {{2, 251, 0, 0}, FrontDoorNode::HostStatus, -1, "Hank"},
      {{2, 251, 1, 0}, FrontDoorNode::NodeStatus, -1, "Olaf"},  // another net's hubs do not count
  };
  // The second pass sets the on-demand options and must give the same answers, so neither status
  // nor hub may depend on them.
  for (std::uint16_t options : {std::uint16_t{0}, std::uint16_t{FrontDoorNode::RawNodelistOnDemand |
                                                                FrontDoorNode::PointPvtOnDemand}}) {
    auto node = Open(options);
    for (const Case& c : cases) {
      const Address& a = c.address;
      SCOPED_TRACE(std::to_string(options) + " " + std::to_string(a.net) + "/" +
                   std::to_string(a.node) + "." + std::to_string(a.point));
      FDNFind find;
      ASSERT_EQ(node->FindNode(find, a.zone, a.net, a.node, a.point), 0);
      // Reading the sysop first makes this record the current one. Status and Hub run after it,
      // and the checks that follow show that Hub's walk over the net has not replaced it.
      EXPECT_STREQ(find.SysopName(), c.sysop);
      EXPECT_EQ(find.Status(), c.status);
      EXPECT_EQ(find.Hub(), c.hub);
      // The record read first is still the current one, and every field of it reads right.
      EXPECT_EQ(node->currentRef, find.recordRef);
      EXPECT_STREQ(find.SysopName(), c.sysop);
      EXPECT_EQ(find.Speed(), 9600);
      // An unknown status, as for the Odd keyword or the FDNODE.FDA record, is an answer and must
      // not raise an error.
      EXPECT_EQ(node->GetError(), 0);
    }
  }
}

TEST_F(StatusTest, NamesClosedNodelistAndHandlesWithoutOwner) {
  // The last pair, 99, is no status value and must take the default name.
  const std::pair<std::int16_t, const char*> names[] = {
      {FrontDoorNode::UnknownStatus, "unknown"}, {FrontDoorNode::NodeStatus, "node"},
      {FrontDoorNode::ZoneStatus, "zone"},       {FrontDoorNode::RegionStatus, "region"},
      {FrontDoorNode::HostStatus, "host"},       {FrontDoorNode::HubStatus, "hub"},
      {FrontDoorNode::PvtStatus, "pvt"},         {FrontDoorNode::HoldStatus, "hold"},
      {FrontDoorNode::DownStatus, "down"},       {99, "unknown"},
  };
  for (const auto& [status, name] : names) EXPECT_STREQ(FrontDoorNode::StatusName(status), name);

  // A handle that no lookup has filled must still answer, with the same values as an unknown
  // system.
  FDNFind none;
  EXPECT_EQ(none.Status(), FrontDoorNode::UnknownStatus);
  EXPECT_EQ(none.Hub(), -1);

  auto node = Open();
  FDNFind find;
  // While the nodelist is open this system has NodeStatus and hub 100, so the unknown status and
  // the -1 below can only come from closing it.
  ASSERT_EQ(node->FindNode(find, 2, 250, 101, 0), 0);
  node->Close();
  EXPECT_EQ(find.Status(), FrontDoorNode::UnknownStatus);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistClosed);
  // Cleared so that the error seen after Hub is raised by Hub itself and is not left over from
  // Status.
  node->ClearError();
  EXPECT_EQ(find.Hub(), -1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistClosed);
}

}  // namespace

// The modern layer's status and hub, walk by walk and node by node, are the classic object's.
TEST_F(StatusTest, TheModernLayerAnswersAsTheClassicObject) {
  auto classic = Open();
  auto opened = kestrel::Nodelist::Open(dir.path() + "/", "", {.lockFile = false});
  ASSERT_TRUE(opened) << opened.error().Message();
  // Counts the nodes that pass through check to the end; without it, walks that yield nothing
  // would let the test pass.
  int compared = 0;
  const auto check = [&](const kestrel::Node& node) {
    const kestrel::Address& a = node.address;
    SCOPED_TRACE(a.ToString());
    FDNFind find;
    // A failed ASSERT in this lambda leaves only the lambda, so the walk goes on with the next
    // node, and the final count comes out short as well.
    ASSERT_EQ(classic->FindNode(find, a.zone, a.net, a.node, a.point), 0);
    EXPECT_EQ(node.status, classic->Status(find));
    const std::int32_t hub = classic->Hub(find);
    // The classic -1 corresponds to an empty optional here. ASSERT is needed because the next
    // check dereferences node.hub.
    ASSERT_EQ(node.hub.has_value(), hub >= 0);
    if (hub >= 0) {
      EXPECT_EQ(*node.hub, (kestrel::Address{a.zone, a.net, std::uint16_t(hub), 0}));
    }
    // Looks the same address up directly, so that a node met in a walk and one found by address
    // must agree on status and hub.
    const kestrel::Result<std::optional<kestrel::Node>> result = opened->Find(a);
    ASSERT_TRUE(result) << result.error().Message();
    const std::optional<kestrel::Node>& found = *result;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, node.status);
    EXPECT_EQ(found->hub, node.hub);
    ++compared;
  };
  for (const std::uint16_t net : {std::uint16_t{24}, std::uint16_t{250}, std::uint16_t{251}}) {
    for (const kestrel::Node& node : opened->Nodes(2, net)) check(node);
  }
  for (const kestrel::Node& node : opened->Points({2, 250, 300, 0})) check(node);
  // Net 24 gives 2 nodes, net 250 gives 12 and net 251 gives 2; the two points of 2:250/300 make
  // 18. The zone's own entry, 2:2/0, is in none of these walks.
  EXPECT_EQ(compared, 18);
}
