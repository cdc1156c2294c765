// fdcompile on lists written by hand as a nodelist and a point list are published: a Zone and a
// Region of one number, Hub, Pvt, Hold and Down lines with their members, an unknown keyword, an
// overlong line, the forms of Boss lines, Point lines inside the nodelist, the line ends of either
// system and a final Ctrl-Z. Each is compiled by the fdcompile program and read back through
// kestrel-query; the compiled directory keeps the lists as they were given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/files.h"
#include "tests/fdcompile_run.h"

namespace {

using fdctest::Compile;
using fdctest::LinesOf;
using fdctest::Query;

// A long flags field: the line passes what a record reads from its system name on.
std::string LongFlags() {
  // The result has 245 characters: 5 for CM,XA and 24 times the 10 of a flag such as ,IBN:24550.
  // With the 72 characters from the system name through the comma after the speed, kOverlong's
  // record text comes to 317, so 64 lie past the 253 a record reads.
  std::string flags = "CM,XA";
  for (int i = 0; i < 24; ++i) flags += ",IBN:" + std::to_string(24550 + i);
  return flags;
}

const std::string kOverlong = ",206,A_System_Name_Longer_Than_Thirty,Rivertown,Lena_Long," +
                              std::string("21-2-555-0206,9600,") + LongFlags();

// LF line ends, as one of the lists was published.
const std::string kNodelist =
    ";A Friday, December 25, 2026 -- Day number 359 : 12345\n"
    ";S A hand-made list with the faults of real ones\n"
    "Zone,21,Zone_Gate,Harbour_Town,Zed_Coord,21-1-555-0000,33600,CM,XA\n"
    "Region,21,Region_Hall,Harbour_Town,Rita_Region,21-1-555-0021,9600,XA\n"
    ",5,Lone_Independent,Hilltop,Ivan_Indie,21-1-555-0005,9600,XA\n"
    "Host,100,Net_Hall,Rivertown,Hal_Host,21-2-555-0100,9600,CM\n"
    "Hub,200,Hub_House,Rivertown,Hugo_Hub,21-2-555-0200,9600,CM\n"
    ",201,Member_One,Rivertown,Mona_Member,21-2-555-0201,9600,XA\n"
    "Point,1,Member_Point,Rivertown,Pia_Point,-Unpublished-,9600,XA\n"
    "Pvt,202,Private_Box,Rivertown,Paul_Private,-Unpublished-,9600,\n"
    "Hold,203,Held_Box,Rivertown,Hilda_Hold,21-2-555-0203,9600,XA\n"
    "Down,204,Down_Box,Rivertown,Dora_Down,21-2-555-0204,9600,XA\n"
    "Gateway,205,Odd_Line,Rivertown,Otto_Odd,21-2-555-0205,9600,XA\n" +
    kOverlong + "\n" +
    ",201,Second_Listing,Rivertown,Dupe_Dan,21-2-555-0299,9600,XA\n"
    ",abc,Bad_Number,Rivertown,Nora_Number,21-2-555-0207,9600,XA\n"
    ";E end of list\n";

// CR LF line ends and a final Ctrl-Z, as the other was published; every form of Boss line.
const std::string kPoints =
    ";S Points of net 100\r\n"
    "Boss,21:100/201,\r\n"
    ",2,Comma_Boss_Point,Rivertown,Pete_Two,-Unpublished-,9600,XA\r\n"
    ",1,Point_Again,Rivertown,Dupe_Point,-Unpublished-,9600,XA\r\n"
    "Boss,21:100/300,Own_Node,Rivertown,Bob_Boss,21-2-555-0300,9600,CM\r\n"
    "Point,1,Own_Point,Rivertown,Olga_Own,-Unpublished-,9600\r\n"
    "Pvt,2,Quiet_Point,Rivertown,Quinn_Quiet,-Unpublished-,9600,XA\r\n"
    "Boss,21:100/203,Held_Box,Rivertown,Hilda_Hold,21-2-555-0203,9600,XA\r\n"
    ",1,Hold_Point,Rivertown,Hank_Point,-Unpublished-,9600,XA\r\n"
    "Boss,21:100/204\r\n"
    "Hub,3,Not_A_Point,Rivertown,Nils_Nopoint,-Unpublished-,9600,XA\r\n"
    "\x1a";

// The fields a record shows of a line: its text from the system name on, as far as a record
// reads it (253 characters), split at its commas.
std::vector<std::string> RecordFields(const std::string& line) {
  // Starts after the second comma, past the keyword and the number: in kOverlong those commas are
  // at 0 and 4, so the record starts at 5. Without a second comma, npos + 1 wraps to 0 and the
  // whole line is taken.
  std::string record = line.substr(line.find(',', line.find(',') + 1) + 1).substr(0, 253);
  std::vector<std::string> fields;
  // Five cuts take system name, location, sysop, telephone and speed; the rest stays whole, since
  // the flags hold commas of their own. In kOverlong these five use 72 of the 253 characters, and
  // the remaining 181 end inside a flag, at ,IBN:2.
  for (int i = 0; i < 5; ++i) {
    const std::size_t comma = record.find(',');
    fields.push_back(record.substr(0, comma));
    // A record that runs out early gives empty strings, so the result has six entries for any
    // line.
    record = comma == std::string::npos ? std::string() : record.substr(comma + 1);
  }
  fields.push_back(record);
  return fields;
}

TEST(FdcompileLists, PublishedListsCompileWithWarningsAndReadBackAsListed) {
  kestrel_test::TempDir dir;
  // The extension 221 passes to the raw nodelist in the compiled directory, read back below as
  // fd/NODELIST.221.
  fdtest::WriteFile(dir / "NODELIST.221", kNodelist);
  fdtest::WriteFile(dir / "POINTS.TXT", kPoints);
  const e2e::RunResult run = Compile(dir, {"--points", "POINTS.TXT", "NODELIST.221", "fd"});
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string record = kOverlong.substr(5);
  const std::vector<std::string> expected = {
      "NODELIST.221:4: warning: 21:21/0 is listed already at NODELIST.221:3; this entry is "
      "skipped",
      "NODELIST.221:13: warning: unknown keyword \"Gateway\"; the line is skipped",
      "NODELIST.221:14: warning: the system name \"A_System_Name_Longer_Than_Thirty\" is longer "
      "than the 30 characters a record holds: \"ty\" is cut",
      "NODELIST.221:14: warning: the line holds " + std::to_string(record.size()) +
          " characters from its system name on, more than the 253 a record reads: \"" +
          record.substr(253) + "\" is cut",
      "NODELIST.221:15: warning: 21:100/201 is listed already at NODELIST.221:8; this entry is "
      "skipped",
      "NODELIST.221:16: warning: the number field \"abc\" is not a number from 0 to 65535; the "
      "line is skipped",
      "POINTS.TXT:4: warning: 21:100/201.1 is listed already at NODELIST.221:9; this entry is "
      "skipped",
      "POINTS.TXT:11: warning: unknown keyword \"Hub\"; the line is skipped",
  };
  EXPECT_EQ(LinesOf(run.err), expected);
  EXPECT_NE(run.out.find("Compiled 15 systems into fd (SETUP.FD paths: "), std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("); 8 warnings\n")) << run.out;

  // The lists as published, byte for byte.
  EXPECT_EQ(e2e::ReadText(dir / "fd/NODELIST.221"), kNodelist);
  EXPECT_EQ(e2e::ReadText(dir / "fd/FDPOINT.PVT"), kPoints);

  struct Case {
    const char* address;
    const char* system;
    const char* sysop;
    const char* flags;
  };
  // Underscores come back as spaces. Skipping the Region line leaves ,5 in net 21:21, and a Hub
  // line opens no net of its own: 201 below it is still in 21:100.
  const Case cases[] = {
      {"21:21/0", "Zone Gate", "Zed Coord", "CM,XA"},  // the Zone owns z:z/0
      {"21:21/5", "Lone Independent", "Ivan Indie", "XA"},
      {"21:100/0", "Net Hall", "Hal Host", "CM"},
      {"21:100/200", "Hub House", "Hugo Hub", "CM"},
      {"21:100/201", "Member One", "Mona Member", "XA"},  // the first of two listings
      {"21:100/201.1", "Member Point", "Pia Point", "XA"},
      {"21:100/201.2", "Comma Boss Point", "Pete Two", "XA"},
      {"21:100/202", "Private Box", "Paul Private", ""},
      {"21:100/203", "Held Box", "Hilda Hold", "XA"},  // the nodelist's, not the Boss line's
      {"21:100/203.1", "Hold Point", "Hank Point", "XA"},
      {"21:100/204", "Down Box", "Dora Down", "XA"},
      {"21:100/206", "A System Name Longer Than Thir", "Lena Long", ""},
      {"21:100/300", "Own Node", "Bob Boss", "CM"},  // from its Boss line
      {"21:100/300.1", "Own Point", "Olga Own", ""},
      {"21:100/300.2", "Quiet Point", "Quinn Quiet", "XA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const fdctest::Answer answer = Query(dir, dir / "fd", {"node", c.address});
    // These two stop the test on failure, because lines[0] below needs an answer to exist.
    ASSERT_EQ(answer.status, 0) << answer.err;
    ASSERT_EQ(answer.lines.size(), 1u);
    EXPECT_EQ(answer.lines[0].at("system"), c.system);
    EXPECT_EQ(answer.lines[0].at("sysop"), c.sysop);
    // Of these systems only the Zone is listed at 33600, which is 9600 + 24000.
    EXPECT_EQ(answer.lines[0].at("speed"),
              9600 + (c.address == std::string("21:21/0") ? 24000 : 0));
    // The table leaves the flags of 21:100/206 empty; what the cut at 253 characters keeps of them
    // is worked out by RecordFields.
    const std::string flags =
        c.address == std::string("21:100/206") ? RecordFields(kOverlong)[5] : std::string(c.flags);
    EXPECT_EQ(answer.lines[0].at("flags"), flags);
  }
  // 205 stands on the Gateway line and 204.3 would come from the Hub line of the point list;
  // status 1 shows that neither skipped line made an entry.
  for (const char* skipped : {"21:100/205", "21:100/204.3"}) {
    EXPECT_EQ(Query(dir, dir / "fd", {"node", skipped}).status, 1) << skipped;
  }
  EXPECT_EQ(Query(dir, dir / "fd", {"points", "21:100/300"}).lines.size(), 2u);
  // Points are not counted here: the eight are 0, 200, 201, 202, 203, 204, 206 and, from its Boss
  // line, 300.
  EXPECT_EQ(Query(dir, dir / "fd", {"nodes", "21:100"}).lines.size(), 8u);
}

// Every form of line end and end-of-file mark: the compiled raw nodelist is the input, and the
// last record reads neither a CR nor the mark.
TEST(FdcompileLists, LineEndsAndTheEndOfFileMark) {
  // The node is the last record, so its end meets each form of ending, and its flags are the field
  // that would pick up a stray CR or mark.
  const std::string zone = "Zone,2,Zone_Gate,Town,Zed_Coord,-Unpublished-,9600,CM";
  const std::string node = ",7,Last_Node,Town,Lou_Last,-Unpublished-,2400,XA,V34";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"LF", zone + "\n" + node + "\n", {}},
      {"CR LF", zone + "\r\n" + node + "\r\n", {}},
      {"CR LF and Ctrl-Z", zone + "\r\n" + node + "\r\n\x1a", {}},
      {"CR", zone + "\r" + node + "\r", {}},
      {"no line end at the end", zone + "\r\n" + node, {}},
      {"Ctrl-Z right after the last line",
       zone + "\r\n" + node + "\x1a",
       {"NODELIST.002:2: warning: the line ends at the end-of-file mark (Ctrl-Z) without a line "
        "end: its record reads the mark as its last character"}},
      {"text after Ctrl-Z",
       zone + "\r\n" + node + "\r\n\x1a,8,After_The_End,Town,Al_After,-,9600\r\n",
       {"NODELIST.002:3: warning: the text after the end-of-file mark (Ctrl-Z) is not read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kestrel_test::TempDir dir;
    fdtest::WriteFile(dir / "NODELIST.002", c.text);
    // Zone 2's own net holds the node: Zone,2 then ,7 gives 2:2/7.
    const e2e::RunResult run = Compile(dir, {"NODELIST.002", "fd"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LinesOf(run.err), c.warnings);
    EXPECT_EQ(e2e::ReadText(dir / "fd/NODELIST.002"), c.text);
    const fdctest::Answer answer = Query(dir, dir / "fd", {"node", "2:2/7"});
    ASSERT_EQ(answer.status, 0) << answer.err;
    ASSERT_EQ(answer.lines.size(), 1u);
    // The mark gets into the record only in the case that both warns and ends in Ctrl-Z. "CR LF
    // and Ctrl-Z" ends in the mark but has no warning, and "text after Ctrl-Z" warns but ends in a
    // line feed.
    const std::string flags =
        c.warnings.empty() || c.text.back() != '\x1a' ? "XA,V34" : "XA,V34\x1a";
    EXPECT_EQ(answer.lines[0].at("flags"), flags);
    EXPECT_EQ(answer.lines[0].at("speed"), 2400);
    EXPECT_EQ(Query(dir, dir / "fd", {"node", "2:2/8"}).status, 1);
  }
}

// Each rule a line can break, alone in a small list: the warning, and what the compile keeps.
TEST(FdcompileLists, EachBrokenRuleWarnsWithItsLine) {
  const std::string zone = "Zone,2,Z,T,Zed,-,9600\n";
  // The warning field holds the complete expected output, its lines joined by line feeds.
  // Addresses in found must answer with status 0 and those in missing with 1, so a skipped line is
  // shown to leave no entry.
  struct Case {
    const char* name;
    std::string nodelist;
    std::string points;  // empty: no point list
    std::string warning;
    std::vector<const char*> found;
    std::vector<const char*> missing;
  };
  // A refused line also ends the place of the lines under it, so they cannot slip into an earlier
  // net: after Host,25O (with a letter O), node 1 must not become 2:2/1. Points under a refused
  // Boss line go the same way. Other faults keep the entry: a line of 5 fields reads the missing
  // ones as empty, and a sysop name of 37 characters loses its last letter.
  const Case cases[] = {
      {"net before any zone",
       "Host,250,H,T,Hal,-,9600\n,1,N,T,Ned,-,9600\n" + zone,
       "",
       "NODELIST.TXT:1: warning: a net outside any zone (no Zone line above it); the line is "
       "skipped\nNODELIST.TXT:2: warning: a node outside any net (no Zone, Region or Host line "
       "above it); the line is skipped",
       {"2:2/0"},
       {"2:250/0", "2:250/1"}},
      {"nodes of a host whose number is no number",
       zone + "Host,25O,H,T,Hal,-,9600\n,1,N,T,Ned,-,9600\nPoint,1,P,T,Pia,-,9600\n",
       "",
       "NODELIST.TXT:2: warning: the number field \"25O\" is not a number from 0 to 65535; the "
       "line is skipped\nNODELIST.TXT:3: warning: a node outside any net (no Zone, Region or "
       "Host line above it); the line is skipped\nNODELIST.TXT:4: warning: a point with no node "
       "above it; the line is skipped",
       {"2:2/0"},
       {"2:2/1", "2:2/1.1"}},
      {"no system name field",
       zone + "Hub,100\n",
       "",
       "NODELIST.TXT:2: warning: the line has no system name field; the line is skipped",
       {"2:2/0"},
       {"2:2/100"}},
      {"fewer than 7 fields",
       zone + ",3,Short,T,Sam\n",
       "",
       "NODELIST.TXT:2: warning: the line has 5 of the 7 fields of a nodelist line; the missing "
       "ones read as empty",
       {"2:2/3"},
       {}},
      {"point number 0",
       zone + ",3,N,T,Ned,-,9600\nPoint,0,P,T,Pia,-,9600\n",
       "",
       "NODELIST.TXT:3: warning: point number 0 is the node itself; the line is skipped",
       {"2:2/3"},
       {}},
      {"sysop name over 36 characters",
       zone + ",4,N,T,Maximiliana_Oberndorfer-Kling_von_Elm,-,9600\n",
       "",
       "NODELIST.TXT:2: warning: the sysop name \"Maximiliana_Oberndorfer-Kling_von_Elm\" is "
       "longer than the 36 characters a record holds: \"m\" is cut",
       {"2:2/4"},
       {}},
      {"Boss line without its address",
       zone + ",3,N,T,Ned,-,9600\n",
       "Boss,2:2\n,1,P,T,Pia,-,9600\n",
       "POINTS.TXT:1: warning: a Boss line must read Boss,zone:net/node; the line is "
       "skipped\nPOINTS.TXT:2: warning: a point with no Boss line above it; the line is skipped",
       {"2:2/3"},
       {"2:2/3.1"}},
      {"a nodelist keyword in a point list",
       zone + ",3,N,T,Ned,-,9600\n",
       "Boss,2:2/3\nHost,1,P,T,Pia,-,9600\n",
       "POINTS.TXT:2: warning: unknown keyword \"Host\"; the line is skipped",
       {"2:2/3"},
       {"2:2/3.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kestrel_test::TempDir dir;
    fdtest::WriteFile(dir / "NODELIST.TXT", c.nodelist);
    std::vector<std::string> arguments = {"NODELIST.TXT", "fd"};
    if (!c.points.empty()) {
      fdtest::WriteFile(dir / "POINTS.TXT", c.points);
      arguments.insert(arguments.begin(), {"--points", "POINTS.TXT"});
    }
    const e2e::RunResult run = Compile(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LinesOf(run.err), LinesOf(c.warning));
    for (const char* address : c.found) {
      EXPECT_EQ(Query(dir, dir / "fd", {"node", address}).status, 0) << address;
    }
    for (const char* address : c.missing) {
      EXPECT_EQ(Query(dir, dir / "fd", {"node", address}).status, 1) << address;
    }
  }
}

// --strict: a list with warnings fails and nothing is written; a clean one compiles.
TEST(FdcompileLists, StrictTurnsWarningsIntoFailure) {
  kestrel_test::TempDir dir;
  // The Region has the Zone's number, so both claim 2:2/0 and the second draws the single warning
  // this test needs.
  fdtest::WriteFile(dir / "NODELIST.TXT",
                    std::string("Zone,2,Z,T,Zed,-,9600\r\nRegion,2,R,T,Rita,-,9600\r\n"));
  fdtest::WriteFile(dir / "CLEAN.TXT", std::string("Zone,2,Z,T,Zed,-,9600\r\n"));
  const e2e::RunResult strict = Compile(dir, {"--strict", "NODELIST.TXT", "fd"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(LinesOf(strict.err),
            (std::vector<std::string>{
                "NODELIST.TXT:2: warning: 2:2/0 is listed already at NODELIST.TXT:1; this entry "
                "is skipped",
                "fdcompile: 1 warning and --strict: nothing was written"}));
  EXPECT_EQ(strict.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "fd"));

  // The same list and the same target without the option, which shows that --strict alone made the
  // first run fail.
  const e2e::RunResult lenient = Compile(dir, {"NODELIST.TXT", "fd"});
  EXPECT_EQ(lenient.status, 0) << lenient.err;
  EXPECT_TRUE(lenient.out.ends_with("); 1 warning\n")) << lenient.out;

  const e2e::RunResult clean = Compile(dir, {"--strict", "CLEAN.TXT", "clean"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
  EXPECT_TRUE(clean.out.ends_with("); 0 warnings\n")) << clean.out;
}

// The dialling rules written: country 49, 00 and 0 unless the options say otherwise.
TEST(FdcompileLists, DiallingRulesFromTheOptions) {
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT", std::string("Zone,2,Z,T,Zed,44-20-7946-0000,9600\r\n"));
  ASSERT_EQ(Compile(dir, {"NODELIST.TXT", "default"}).status, 0);
  ASSERT_EQ(Compile(dir, {"--country-code", "44", "--international-prefix", "010",
                          "--national-prefix", "9-0", "NODELIST.TXT", "uk"})
                .status,
            0);
  struct Case {
    const char* fd;
    const char* number;
    const char* dialable;
  };
  // A number of the home country loses its code and takes the national prefix; another keeps its
  // code behind the international prefix. The two numbers change roles between the directories:
  // under uk, 44-20-7946 loses 44- and becomes 9-020-7946, while 49-40-1234 gets 010 in front.
  // Prefixes are joined as written, with no separator added.
  for (const Case& c :
       {Case{"default", "49-40-1234", "040-1234"}, Case{"default", "44-20-7946", "0044-20-7946"},
        Case{"uk", "44-20-7946", "9-020-7946"}, Case{"uk", "49-40-1234", "01049-40-1234"}}) {
    SCOPED_TRACE(std::string(c.fd) + " " + c.number);
    const fdctest::Answer answer = Query(dir, dir / c.fd, {"dial", c.number});
    ASSERT_EQ(answer.status, 0) << answer.err;
    ASSERT_EQ(answer.lines.size(), 1u);
    EXPECT_EQ(answer.lines[0].at("dialable"), c.dialable);
  }
}

TEST(FdcompileLists, BadOptionValuesAreUsageErrors) {
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT", std::string("Zone,2,Z,T,Zed,-,9600\r\n"));
  // 65536 is one past the largest 16-bit number, 4x begins as a number but does not end as one,
  // and the national prefix is 41 characters long. The last entry lacks its value.
  const std::vector<std::vector<std::string>> cases = {
      {"--codepage", "1252"},
      {"--codepage", "utf8"},
      {"--country-code", "65536"},
      {"--country-code", "4x"},
      {"--national-prefix", std::string(41, '0')},
      {"--international-prefix"},
  };
  for (std::vector<std::string> arguments : cases) {
    SCOPED_TRACE(arguments[0]);
    // An entry with a value gets the list and the target, so that the value is its only fault. The
    // bare --international-prefix stays alone: with names added, NODELIST.TXT would stand where
    // its value belongs.
    if (arguments.size() == 2) arguments.insert(arguments.end(), {"NODELIST.TXT", "fd"});
    const e2e::RunResult run = Compile(dir, arguments);
    // Status 2 sets a usage error apart from the 1 of a compile that fails under --strict.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "fd"));
  }
}

}  // namespace
