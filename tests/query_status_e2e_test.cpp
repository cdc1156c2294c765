// kestrel-query on a nodelist written by hand as a net publishes it and compiled by fdcompile:
// each system's status and hub in text and JSON, `nodes --status`, sysop names as people type
// them (longer than a key, underscores, '*' and '?', --key), phone numbers without digits, and a
// name above 127 typed on the command line as the system passes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/fdcompile_run.h"

namespace {

using fdctest::Query;

// Net 2:250 in list order: a node before any Hub, two Hubs with their members (the Hold node 50
// follows Hub 200 in the list though its number is lower), a Pvt, a Down and plain nodes.
// 0x94 is o with diaeresis in code page 437.
const std::string kNodelist =
    ";A A hand-made list of one zone\r\n"
    "Zone,2,Zone_Gate,Town,Zed_Coord,49-40-555-0002,9600,CM\r\n"
    "Region,24,Region_Hall,Town,Rita_Region,49-40-555-0024,9600,XA\r\n"
    "Host,250,Net_Hall,Town,Hal_Host,49-40-555-0250,9600,CM\r\n"
    ",1,Before_Hub,Town,Bea_Before,49-40-555-0001,9600,XA\r\n"
    "Hub,100,Hub_One,Town,Hugo_Hub,49-40-555-0100,9600,CM\r\n"
    ",101,Member_A,Town,Maximiliana_Oberndorfer,-Unpublished-,9600,XA\r\n"
    "Pvt,102,Private_Box,Town,Paul_Hayton,-Unpublished-,9600,\r\n"
    "Hub,200,Hub_Two,Town,Hilde_Hub,49-40-555-0200,9600,CM\r\n"
    "Hold,50,Held_Box,Town,Paul_Haytonsen,49-40-555-0050,9600,XA\r\n"
    "Down,201,Down_Box,Town,Sven_Kr\x94ger,Unpublished,9600,XA\r\n"
    ",202,Plain_Box,Town,Maximiliana_Obermaier,49-40-555-0202,9600,XA\r\n"
    "\x1a";

class Compiled : public ::testing::Test {
 protected:
  void SetUp() override {
    fdtest::WriteFile(dir_ / "NODELIST.365", kNodelist);
    const e2e::RunResult run = fdctest::Compile(dir_, {"NODELIST.365", "fd"});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  fdctest::Answer Json(const std::vector<std::string>& command) const {
    return Query(dir_, dir_ / "fd", command);
  }

  // The run in columns (no --json).
  e2e::RunResult Text(const std::vector<std::string>& command, bool wide = false) const {
    std::vector<std::string> argv = {KESTREL_QUERY_BINARY, "--nodelist", dir_ / "fd", "--no-lock"};
    argv.insert(argv.end(), command.begin(), command.end());
    kestrel_test::ChildOptions options;
    options.workingDirectory = dir_.path();
    options.changes = fdctest::Plain();
    options.outputFile = dir_ / "out";
    options.errorFile = dir_ / "err";
    options.wideCommandLine = wide;
    e2e::RunResult result;
    {
      kestrel_test::ChildProcess child(argv, options);
      if (!child.started()) return result;
      result.status = child.Wait();
    }
    result.out = e2e::ReadConsoleText(options.outputFile);
    result.err = e2e::ReadConsoleText(options.errorFile);
    return result;
  }

  std::vector<std::string> Found(const std::vector<std::string>& command) const {
    const fdctest::Answer answer = Json(command);
    EXPECT_EQ(answer.status, 0) << answer.err;
    std::vector<std::string> addresses;
    for (const nlohmann::json& line : answer.lines) addresses.push_back(line.at("address"));
    return addresses;
  }

  kestrel_test::TempDir dir_;
};

TEST_F(Compiled, EverySystemsStatusAndHubInJson) {
  struct Case {
    const char* address;
    const char* status;
    const char* hub;  // null: none
  };
  const Case cases[] = {
      {"2:2/0", "zone", nullptr},         {"2:24/0", "region", nullptr},
      {"2:250/0", "host", nullptr},       {"2:250/1", "node", nullptr},
      {"2:250/100", "hub", "2:250/100"},  {"2:250/101", "node", "2:250/100"},
      {"2:250/102", "pvt", "2:250/100"},  {"2:250/200", "hub", "2:250/200"},
      {"2:250/50", "hold", "2:250/200"},  {"2:250/201", "down", "2:250/200"},
      {"2:250/202", "node", "2:250/200"},
  };
  std::map<std::string, nlohmann::json> walked;
  for (const nlohmann::json& line : Json({"nodes", "2:250"}).lines)
    walked[line.at("address")] = line;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const fdctest::Answer answer = Json({"node", c.address});
    ASSERT_EQ(answer.status, 0) << answer.err;
    ASSERT_EQ(answer.lines.size(), 1u);
    const nlohmann::json& node = answer.lines[0];
    EXPECT_EQ(node.at("address"), c.address);
    EXPECT_EQ(node.at("status"), c.status);
    EXPECT_EQ(node.at("hub"), c.hub != nullptr ? nlohmann::json(c.hub) : nlohmann::json());
    // A walk's entry is the same record.
    if (std::string(c.address).rfind("2:250/", 0) == 0) {
      EXPECT_EQ(walked[c.address], node);
    }
  }
  EXPECT_EQ(walked.size(), 9u);
}

TEST_F(Compiled, StatusAndHubInColumns) {
  const e2e::RunResult node = Text({"node", "2:250/50"});
  ASSERT_EQ(node.status, 0) << node.err;
  EXPECT_EQ(node.out,
            "Address:   2:250/50\nStatus:    hold\nHub:       2:250/200\nSystem:    Held Box\n"
            "Location:  Town\nSysop:     Paul Haytonsen\nPhone:     49-40-555-0050\n"
            "Speed:     9600\nFlags:     XA\nDialable:  040-555-0050\nCost:      0\n");
  const e2e::RunResult nodes = Text({"nodes", "2:250"});
  ASSERT_EQ(nodes.status, 0) << nodes.err;
  EXPECT_EQ(nodes.out,
            "2:250/0    host  -          Hal Host                 Net Hall\n"
            "2:250/1    node  -          Bea Before               Before Hub\n"
            "2:250/50   hold  2:250/200  Paul Haytonsen           Held Box\n"
            "2:250/100  hub   2:250/100  Hugo Hub                 Hub One\n"
            "2:250/101  node  2:250/100  Maximiliana Oberndorfer  Member A\n"
            "2:250/102  pvt   2:250/100  Paul Hayton              Private Box\n"
            "2:250/200  hub   2:250/200  Hilde Hub                Hub Two\n"
            "2:250/201  down  2:250/200  Sven Kr\xC3\xB6ger              Down Box\n"
            "2:250/202  node  2:250/200  Maximiliana Obermaier    Plain Box\n");
}

TEST_F(Compiled, NodesFilteredByStatus) {
  using Addresses = std::vector<std::string>;
  EXPECT_EQ(Found({"nodes", "2:250", "--status", "hub"}), (Addresses{"2:250/100", "2:250/200"}));
  EXPECT_EQ(Found({"nodes", "2:250", "--status=HUB,host"}),
            (Addresses{"2:250/0", "2:250/100", "2:250/200"}));
  EXPECT_EQ(Found({"--status", "pvt,hold,down", "nodes", "2:250"}),
            (Addresses{"2:250/50", "2:250/102", "2:250/201"}));
  const fdctest::Answer none = Json({"nodes", "2:250", "--status", "zone"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_NE(none.err.find("no nodes in net 2:250 of status zone"), std::string::npos) << none.err;
}

TEST_F(Compiled, SysopNamesAsTyped) {
  using Addresses = std::vector<std::string>;
  struct Case {
    std::vector<std::string> command;
    Addresses found;
  };
  const std::vector<Case> cases = {
      // Longer than the key: the whole name decides.
      {{"sysop", "Maximiliana Oberndorfer"}, {"2:250/101"}},
      {{"sysop", "maximiliana", "obermaier"}, {"2:250/202"}},
      // The first 15 characters, the whole key: every name that begins so.
      {{"sysop", "Maximiliana Obe"}, {"2:250/101", "2:250/202"}},
      // As the nodelist spells it: the underscore is a blank.
      {{"sysop", "Paul_Hayton"}, {"2:250/102"}},
      {{"sysop", "Paul Hayton*"}, {"2:250/102", "2:250/50"}},
      {{"sysop", "P?ul_H?yton"}, {"2:250/102"}},
      {{"sysop", "?aul*"}, {"2:250/102", "2:250/50"}},
      // The index's own wildcards, as they stand.
      {{"--key", "sysop", "Paul_"}, {"2:250/102", "2:250/50"}},
      {{"sysop", "--key", "Hugo,Hub"}, {"2:250/100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.back());
    EXPECT_EQ(Found(c.command), c.found);
  }
  EXPECT_EQ(Json({"sysop", "Maximiliana Oberndorfers"}).status, 1);
  EXPECT_EQ(Json({"sysop", "Paul"}).status, 1);
}

TEST_F(Compiled, APhoneWithoutDigitsIsNotDialable) {
  for (const char* address : {"2:250/101", "2:250/201"}) {  // -Unpublished-, Unpublished
    SCOPED_TRACE(address);
    const fdctest::Answer answer = Json({"node", address});
    ASSERT_EQ(answer.status, 0) << answer.err;
    ASSERT_EQ(answer.lines.size(), 1u);
    EXPECT_EQ(answer.lines[0].at("dialable"), nullptr);
    EXPECT_EQ(answer.lines[0].at("cost"), nullptr);
    EXPECT_EQ(answer.lines[0].at("reason"), "the phone number holds no digits");
    const e2e::RunResult text = Text({"node", address});
    EXPECT_NE(
        text.out.find("\nDialable:  none (the phone number holds no digits)\nCost:      none\n"),
        std::string::npos)
        << text.out;
  }
  const fdctest::Answer dialable = Json({"node", "2:250/1"});
  ASSERT_EQ(dialable.lines.size(), 1u);
  EXPECT_EQ(dialable.lines[0].at("dialable"), "040-555-0001");
  EXPECT_EQ(dialable.lines[0].at("reason"), nullptr);
  for (const char* number : {"", "abc", "-Unpublished-"}) {
    const e2e::RunResult dial = Text({"dial", number});
    EXPECT_EQ(dial.status, 2) << number;
    EXPECT_NE(dial.err.find("holds no digits"), std::string::npos) << dial.err;
  }
}

// A name with a letter above 127 in the nodelist's code page (437), typed as UTF-8 and passed as
// the system passes what a user types: on Windows the wide-character command line.
TEST_F(Compiled, ANameAbove127FromTheCommandLine) {
  const e2e::RunResult found = Text({"sysop", "Sven Kr\xC3\xB6ger"}, true);
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "2:250/201  down  2:250/200  Sven Kr\xC3\xB6ger  Down Box\n");
  const e2e::RunResult capital = Text({"sysop", "SVEN KR\xC3\x96GER"}, true);
  EXPECT_EQ(capital.status, 0) << capital.err;
  EXPECT_EQ(capital.out, found.out);
}

}  // namespace
