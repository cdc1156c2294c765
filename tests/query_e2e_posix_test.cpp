// End-to-end runs of the kestrel-query binary on compiled nodelists made by the writer: every
// command in columns and in JSON (parsed back), every exit status, the code-page conversion of
// names above 127, a damaged index, a missing nodelist, bad addresses and names, the help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "platform/platform.h"
#include "test_support/damaged_index.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

using e2e::Quote;
using e2e::RunResult;
using fdtest::Source;
using fdtest::System;
using Env = std::vector<std::pair<std::string, std::string>>;

System Sys(fdtest::Address address, std::string sysop, std::string name,
           Source source = Source::Raw) {
  System system;
  system.address = address;
  system.sysop = std::move(sysop);
  system.systemName = std::move(name);
  system.source = source;
  system.location = "Harwick";
  return system;
}

// A FrontDoor installation: the nodelist in FD/ (with SETUP.FD naming it), lock files in SYS/.
class Installation {
 public:
  explicit Installation(bool emptyPhoneTable = false, std::uint16_t bigNet = 0) {
    fdtest::Nodelist nodelist;
    nodelist.systems = {
        Sys({1, 1, 0, 0}, "Ada_Quill", "Lakeside_Gate"),
        Sys({2, 2, 0, 0}, "Erik_Holm", "Northsea_Gate"),
        Sys({2, 250, 0, 0}, "Hanna_Voss", "Harwick_Net"),
        Sys({2, 250, 101, 0}, "Greta_Ostrand", "Lantern_Point"),
        Sys({2, 250, 101, 1}, "Alpha_Beta", "Alpha_Desk", Source::PointPvt),
        Sys({2, 250, 101, 3}, "Gamma_Delta", "Gamma_Corner", Source::PointPvt),
        Sys({2, 250, 102, 0}, "Hans_\x9Dstrup", "Moor_Point"),
        Sys({2, 251, 0, 0}, "Lars_Tiede", "Eastwick_Net"),
    };
    nodelist.systems[3].phone = "49-40-555-0101";
    nodelist.systems[3].speed = 33600;
    nodelist.systems[3].flags = "CM,XA,V34";
    // Net 2:300 with this many nodes, for a walk whose output fills a pipe.
    for (std::uint16_t node = 1; node <= bigNet; ++node) {
      nodelist.systems.push_back(Sys({2, 300, node, 0}, "Many_Nodes", "Big_Net_Node"));
    }
    nodelist.phoneRules = {{"DOM", "0", 2}, {"INTL", "00", 9}};
    nodelist.emptyPhoneTable = emptyPhoneTable;
    nodelist.nodelistFanout = 3;
    fdtest::WriteNodelist(dir_ / "FD", nodelist);
    std::filesystem::create_directories(dir_ / "SYS");
    fdtest::WriteFile(dir_ / "FD/SETUP.FD", fdtest::EncodeSetup(dir_ / "SYS/", "", dir_ / "FD/"));
  }

  std::string operator/(const std::string& name) const { return dir_ / name; }

  // Runs kestrel-query in the installation's directory with FD pointing at FD/ (unless env sets
  // it), the other variables the tool reads removed, then env set.
  RunResult Run(const std::string& arguments, Env env = {}) const {
    const bool fdGiven =
        std::any_of(env.begin(), env.end(), [](const auto& v) { return v.first == "FD"; });
    if (!fdGiven) env.emplace_back("FD", dir_ / "FD");
    const std::string capture = dir_ / ".run";
    std::filesystem::create_directories(capture);
    std::string command = "cd " + Quote(dir_.path()) +
                          " && env -u FD -u TASK -u KESTREL_CODEPAGE -u KESTREL_DRIVE_C"
                          " -u KESTREL_DRIVE_D";
    for (const auto& [name, value] : env) command += " " + name + "=" + Quote(value);
    command += " " + Quote(KESTREL_QUERY_BINARY) + " " + arguments;
    RunResult result = e2e::RunCaptured(command, capture);
    std::filesystem::remove_all(capture);
    return result;
  }

  std::vector<std::string> SystemFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "SYS")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  kestrel_test::TempDir dir_;
};

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "every JSON line ends with a line end";
    lines.push_back(nlohmann::json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> AddressesOf(const std::vector<nlohmann::json>& lines) {
  std::vector<std::string> addresses;
  for (const nlohmann::json& line : lines) addresses.push_back(line.at("address"));
  return addresses;
}

// --- Every command, in columns and in JSON ---------------------------------------------------

TEST(QueryCommands, ColumnsForATerminal) {
  const Installation install;
  struct Case {
    const char* arguments;
    const char* out;
  } cases[] = {
      {"zones",
       "1:1/0  zone  -  Ada Quill  Lakeside Gate\n2:2/0  zone  -  Erik Holm  Northsea Gate\n"},
      {"nets 2",
       "2:2/0    zone  -  Erik Holm   Northsea Gate\n"
       "2:250/0  host  -  Hanna Voss  Harwick Net\n"
       "2:251/0  host  -  Lars Tiede  Eastwick Net\n"},
      {"nodes 2:250",
       "2:250/0    host  -  Hanna Voss     Harwick Net\n"
       "2:250/101  node  -  Greta Ostrand  Lantern Point\n"
       "2:250/102  node  -  Hans \xC2\xA5strup    Moor Point\n"},
      {"points 2:250/101",
       "2:250/101.1  node  -  Alpha Beta   Alpha Desk\n"
       "2:250/101.3  node  -  Gamma Delta  Gamma Corner\n"},
      {"sysop 'greta ostrand'", "2:250/101  node  -  Greta Ostrand  Lantern Point\n"},
      {"sysop Gamma Delta", "2:250/101.3  node  -  Gamma Delta  Gamma Corner\n"},
      {"node 2:250/101",
       "Address:   2:250/101\nStatus:    node\nHub:       none\nSystem:    Lantern Point\n"
       "Location:  Harwick\n"
       "Sysop:     Greta Ostrand\nPhone:     49-40-555-0101\nSpeed:     33600\n"
       "Flags:     CM,XA,V34\nDialable:  040-555-0101\nCost:      2\n"},
      {"dial 1-212-555", "Number:   1-212-555\nDialable: 001-212-555\nCost:     9\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = install.Run(c.arguments);
    EXPECT_EQ(r.status, 0) << c.arguments << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.arguments;
    EXPECT_EQ(r.err, "") << c.arguments;
  }
  EXPECT_TRUE(install.SystemFiles().empty()) << "no lock file left behind";
}

TEST(QueryCommands, JsonLinesParsedBack) {
  const Installation install;
  using Addresses = std::vector<std::string>;
  const std::vector<std::pair<const char*, Addresses>> walks = {
      {"zones", {"1:1/0", "2:2/0"}},
      {"nets 2", {"2:2/0", "2:250/0", "2:251/0"}},
      {"nodes 2:250", {"2:250/0", "2:250/101", "2:250/102"}},
      {"points 2:250/101", {"2:250/101.1", "2:250/101.3"}},
      {"sysop 'G*'", {"2:250/101.3", "2:250/101"}},
      {"--key sysop G_", {"2:250/101.3", "2:250/101"}},
  };
  for (const auto& [arguments, addresses] : walks) {
    const RunResult r = install.Run(std::string("--json ") + arguments);
    EXPECT_EQ(r.status, 0) << arguments << "\n" << r.err;
    EXPECT_EQ(AddressesOf(JsonLines(r.out)), addresses) << arguments;
  }

  const std::vector<nlohmann::json> points = JsonLines(install.Run("points 2:250/101 --json").out);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].at("sysop"), "Alpha Beta");
  EXPECT_EQ(points[0].at("system"), "Alpha Desk");

  const std::vector<nlohmann::json> node = JsonLines(install.Run("node 2:250/101 --json").out);
  ASSERT_EQ(node.size(), 1u);
  EXPECT_EQ(node[0], nlohmann::json({{"address", "2:250/101"},
                                     {"status", "node"},
                                     {"hub", nullptr},
                                     {"system", "Lantern Point"},
                                     {"location", "Harwick"},
                                     {"sysop", "Greta Ostrand"},
                                     {"phone", "49-40-555-0101"},
                                     {"speed", 33600},
                                     {"flags", "CM,XA,V34"},
                                     {"dialable", "040-555-0101"},
                                     {"cost", 2},
                                     {"reason", nullptr}}));

  const std::vector<nlohmann::json> dial = JsonLines(install.Run("--json dial 49-89-1234").out);
  ASSERT_EQ(dial.size(), 1u);
  EXPECT_EQ(dial[0],
            nlohmann::json({{"number", "49-89-1234"}, {"dialable", "089-1234"}, {"cost", 2}}));
}

TEST(QueryCommands, WaysToNameTheNodelist) {
  const Installation install;
  const std::string expected =
      "2:250/101.1  node  -  Alpha Beta   Alpha Desk\n"
      "2:250/101.3  node  -  Gamma Delta  Gamma Corner\n";
  const std::vector<std::pair<std::string, Env>> ways = {
      {"--setup " + Quote(install / "FD/SETUP.FD"), {{"FD", "/nonexistent"}}},
      {"--nodelist " + Quote(install / "FD") + " --system " + Quote(install / "SYS"),
       {{"FD", "/nonexistent"}}},
      {"--nodelist=" + Quote(install / "FD") + " --no-lock", {{"FD", "/nonexistent"}}},
      {"", {{"KESTREL_DRIVE_C", install / "FD"}, {"FD", "C:\\"}}},
      {"", {{"TASK", "3"}}},
  };
  for (const auto& [options, env] : ways) {
    const RunResult r = install.Run(options + " points 2:250/101", env);
    EXPECT_EQ(r.status, 0) << options << "\n" << r.err;
    EXPECT_EQ(r.out, expected) << options;
  }
  // Another task's lock file is left alone.
  fdtest::WriteFile(install / "SYS/FDNODE0.BSY", std::string());
  EXPECT_EQ(install.Run("zones").status, 0);
  EXPECT_EQ(install.SystemFiles(), std::vector<std::string>{"FDNODE0.BSY"});
}

// --- Exit statuses -------------------------------------------------------------------------

TEST(QueryStatus, NothingFoundIsOne) {
  const Installation install;
  for (const char* arguments : {"node 2:250/999", "node 2:250/101.2", "points 2:250/102",
                                "nodes 2:999", "nets 9", "sysop Nobody", "--json sysop Nobody"}) {
    const RunResult r = install.Run(arguments);
    EXPECT_EQ(r.status, 1) << arguments;
    EXPECT_EQ(r.out, "") << arguments;
    EXPECT_NE(r.err.find("kestrel-query: no "), std::string::npos) << arguments << ": " << r.err;
  }
  const Installation noRules(true);
  const RunResult r = noRules.Run("dial 49-89-1234");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("no dialling rules"), std::string::npos) << r.err;
}

TEST(QueryStatus, UsageErrorsAreTwoWithOneLineNamingTheFault) {
  const Installation install;
  struct Case {
    const char* arguments;
    const char* says;
    Env env;
  } cases[] = {
      {"", "no command given", {}},
      {"lookup 2:250/101", "unknown command 'lookup'", {}},
      {"--frobnicate zones", "unknown option --frobnicate", {}},
      {"node", "node takes one argument, an ADDRESS", {}},
      {"node 2:250", "'2:250' is not zone:net/node or zone:net/node.point", {}},
      {"node 2:250/1x", "'2:250/1x' is not zone:net/node", {}},
      {"node 2:70000/1", "net number 70000 in '2:70000/1' is out of range (0 to 65535)", {}},
      {"node 2:250/101.65536", "point number 65536", {}},
      {"points 2:250/101.1", "'2:250/101.1' is not zone:net/node", {}},
      {"nodes 2", "'2' is not zone:net", {}},
      {"nets two", "'two' is not a zone number", {}},
      {"zones 2", "zones takes no argument", {}},
      {"node 2:250/101 2:250/102", "node takes one argument", {}},
      {"sysop", "sysop takes a NAME", {}},
      {"sysop 'J*n'", "a '*' in a name stands only at its end", {}},
      {"--key nodes 2:250", "--key goes with sysop", {}},
      {"--status hub sysop Jo", "--status goes with nodes", {}},
      {"--status hub,boss nodes 2:250",
       "'boss' is not a status (zone, region, host, hub, pvt,",
       {}},
      {"dial ''", "number '' holds no digits", {}},
      {"dial abc", "number 'abc' holds no digits", {}},
      {"dial -Unpublished-", "holds no digits", {}},
      {"sysop 'Hans \xE2\x82\xACstrup'", "does not have", {}},
      {"dial 1234567890-1234567890-1234567890-1234567890-1", "longer than the 40 characters", {}},
      {"dial DOM", "DOM names a default rule", {}},
      {"--setup", "--setup needs a value", {}},
      {"--nodelist /x zones", "--nodelist needs --system DIR", {}},
      {"--system /x zones", "--system goes with --nodelist", {}},
      {"--setup /x --nodelist /y --no-lock zones", "name the nodelist twice", {}},
      {"zones", "KESTREL_CODEPAGE=1252 is not 437, 850 or 866", {{"KESTREL_CODEPAGE", "1252"}}},
  };
  for (const Case& c : cases) {
    const RunResult r = install.Run(c.arguments, c.env);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << ": " << r.err;
    // One line naming the problem, then the pointer to the help.
    const std::size_t firstEnd = r.err.find('\n');
    EXPECT_EQ(r.err.rfind("kestrel-query: ", 0), 0u) << c.arguments << ": " << r.err;
    EXPECT_LT(r.err.find(c.says), firstEnd) << c.arguments << ": " << r.err;
    EXPECT_EQ(r.err.substr(firstEnd + 1), "Try 'kestrel-query --help'\n") << c.arguments;
  }
  // A code page the tool does not convert is no obstacle to the bytes as stored.
  EXPECT_EQ(install.Run("--raw zones", {{"KESTREL_CODEPAGE", "1252"}}).status, 0);
}

TEST(QueryStatus, NodelistThatCannotBeOpenedIsEleven) {
  const Installation install;
  struct Case {
    std::string arguments;
    Env env;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"--nodelist " + Quote(install / "NONE") + " --no-lock zones",
       {},
       {"Error opening nodelist indices.\nNodelist error 1: NODELIST.FDX cannot be opened (",
        install / "NONE", "No such file or directory)\n"}},
      {"--nodelist 'D:\\FD' --no-lock zones",
       {},
       {"Error opening nodelist indices.", "KESTREL_DRIVE_D"}},
      {"zones", {{"FD", install / "SYS"}}, {"SETUP.FD must be in the current directory"}},
      {"--setup " + Quote(install / "SYS/SETUP.FD") + " zones",
       {},
       {install / "SYS/SETUP.FD", "No such file or directory"}},
  };
  for (const Case& c : cases) {
    const RunResult r = install.Run(c.arguments, c.env);
    EXPECT_EQ(r.status, 11) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
    for (const std::string& text : c.says) {
      EXPECT_NE(r.err.find(text), std::string::npos) << c.arguments << ": " << r.err;
    }
  }
  // The name index is opened by the commands that search names only: without it a walk still
  // answers, and a sysop search fails naming it.
  std::filesystem::remove(install / "FD/USERLIST.FDX");
  EXPECT_EQ(install.Run("zones").status, 0);
  const RunResult r = install.Run("sysop Greta Ostrand");
  EXPECT_EQ(r.status, 11);
  EXPECT_NE(r.err.find("USERLIST.FDX"), std::string::npos) << r.err;
  EXPECT_TRUE(install.SystemFiles().empty());
}

TEST(QueryStatus, ADamagedIndexIsEleven) {
  const Installation install;
  // Every page of NODELIST.FDX but its resident root gets a count of 0.
  kestrel_test::EmptyAllButTheRootPage(install / "FD/NODELIST.FDX");
  for (const char* arguments : {"nodes 2:250", "--json points 2:250/101"}) {
    const RunResult r = install.Run(arguments);
    EXPECT_EQ(r.status, 11) << arguments;
    EXPECT_NE(r.err.find("Error reading the nodelist.\nNodelist error 23: "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(install / "FD"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("NODELIST.FDX"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(install.SystemFiles().empty()) << "the lock file is deleted after the failure";
}

// The start of a shell script that runs `--json nodes 2:300` (under wrapper, a command prefix)
// with its answer on a FIFO that nobody reads yet, held open on descriptor 3 so that the run
// waits on its write, and goes on once the run holds its task lock file (lock, in SYS). The
// run's stderr goes to held.err and its process number is $run.
std::string HeldWalk(const Installation& install, const std::string& wrapper = "",
                     const std::string& lock = "FDNODE0.BSY") {
  return "cd " + Quote(install / "") +
         " || exit 1; rm -f OUT.FIFO; mkfifo OUT.FIFO || exit 1; exec 3<>OUT.FIFO; "
         "env -u TASK FD=" +
         Quote(install / "FD") + " " + wrapper + Quote(KESTREL_QUERY_BINARY) +
         " --json nodes 2:300 >OUT.FIFO 2>held.err 3>&- & run=$!; i=0; "
         "while [ ! -e SYS/" + lock + " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; "
         "sleep 0.2; ";
}

// A stop in the middle of a walk: the walk's output fills a FIFO that nobody reads, so the run
// waits on its write; a stop signal then ends it as stopped by that signal (the shell's status
// 128 + N) and its task lock file is gone.
TEST(QueryStatus, AStopSignalDeletesTheLockFile) {
  const Installation install(false, 600);  // some 130 KB of JSON, twice a pipe's buffer
  for (const auto& [signal, status] :
       std::vector<std::pair<std::string, std::string>>{{"TERM", "143\n"}, {"INT", "130\n"}}) {
    const std::string script = HeldWalk(install, "env --default-signal=INT,TERM ") +
                               "ls SYS >locks.seen; kill -" +
        signal +
        " $run; wait $run; echo $? >held.rc; "
        "exec 3>&-";
    ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0) << signal;
    EXPECT_EQ(e2e::ReadText(install / "locks.seen"), "FDNODE0.BSY\n") << signal;
    EXPECT_EQ(e2e::ReadText(install / "held.rc"), status) << signal;
    EXPECT_TRUE(install.SystemFiles().empty()) << signal;
  }
}

// The lock file is chosen from the search of SYS that looked for busy files just before: a slot
// whose name stands there in any letter case is taken, and only the run's own file goes at the
// end.
TEST(QueryStatus, TheLockFileAvoidsEveryLetterCaseVariant) {
  const Installation install(false, 600);  // some 130 KB of JSON, twice a pipe's buffer
  for (const char* taken : {"fdnode0.bsy", "FdNode1.Bsy", "FDNODE2.BSY"}) {
    fdtest::WriteFile(install / (std::string("SYS/") + taken), std::vector<std::uint8_t>{});
  }
  const std::string script = HeldWalk(install, "", "FDNODE3.BSY") +
                             "ls SYS >locks.seen; cat OUT.FIFO >/dev/null 3>&- & reader=$!; "
                             "wait $run; echo $? >held.rc; exec 3>&-; wait $reader";
  ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0);
  EXPECT_EQ(e2e::ReadText(install / "locks.seen"),
            "FDNODE2.BSY\nFDNODE3.BSY\nFdNode1.Bsy\nfdnode0.bsy\n");
  EXPECT_EQ(e2e::ReadText(install / "held.rc"), "0\n");
  EXPECT_EQ(install.SystemFiles(),
            (std::vector<std::string>{"FDNODE2.BSY", "FdNode1.Bsy", "fdnode0.bsy"}));
}

// A TASK that is not a task number: a notice with the number used, and the answer all the same.
TEST(QueryStatus, ATaskThatIsNotATaskNumberGetsANotice) {
  const Installation install;
  for (const char* task : {"70000", "-1", "abc", "3x"}) {
    const RunResult r = install.Run("points 2:250/101", {{"TASK", task}});
    EXPECT_EQ(r.status, 0) << task;
    EXPECT_EQ(r.err, std::string("kestrel-query: TASK=") + task +
                         " is not a task number from 0 to 32767: task 0 is used\n");
    EXPECT_NE(r.out.find("2:250/101.3"), std::string::npos) << task << r.out;
    EXPECT_TRUE(install.SystemFiles().empty()) << task;
  }
}

// An answer that cannot be written (a full device, a reader that went away) is status 3 with a
// line on stderr, never a silent 0; the task lock file goes all the same.
TEST(QueryStatus, AnAnswerThatCannotBeWrittenIsThree) {
  const Installation install(false, 600);  // some 130 KB of JSON for nodes 2:300
  const std::string noSpace =
      "kestrel-query: cannot write the answer to standard output: No space left on device\n";
  const std::string closedPipe =
      "kestrel-query: cannot write the answer to standard output: Broken pipe\n";
  struct Case {
    std::string arguments;
    std::string redirect;  // of standard output, in sh
    std::string status;
    std::string err;
  } cases[] = {
      {"points 2:250/101", ">/dev/full", "3", noSpace},
      {"--json points 2:250/101", ">/dev/full", "3", noSpace},
      {"node 2:250/101", ">/dev/full", "3", noSpace},
      {"nets 2", ">/dev/full", "3", noSpace},
      {"dial 49-40-555-0101", ">/dev/full", "3", noSpace},
      {"--help", ">/dev/full", "3", noSpace},
      {"--json nodes 2:300", ">/dev/full", "3", noSpace},
      {"points 2:250/102", ">/dev/full", "1", "kestrel-query: no points under 2:250/102\n"},
      {"node 2:250/101 extra", ">/dev/full", "2", ""},
      {"--json nodes 2:300", "| true", "3", closedPipe},
      {"nodes 2:300", "| true", "3", closedPipe},
  };
  for (const Case& c : cases) {
    const std::string script = "cd " + Quote(install / "") +
                               " || exit 1; { env -u TASK -u KESTREL_CODEPAGE FD=" +
                               Quote(install / "FD") + " " + Quote(KESTREL_QUERY_BINARY) + " " +
                               c.arguments + " 2>held.err; echo $? >held.rc; } " + c.redirect;
    ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0) << c.arguments;
    EXPECT_EQ(e2e::ReadText(install / "held.rc"), c.status + "\n") << c.arguments << c.redirect;
    const std::string err = e2e::ReadText(install / "held.err");
    if (c.status == "2") {
      EXPECT_NE(err.find("kestrel-query: node takes one argument"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, c.err) << c.arguments << c.redirect;
    }
    EXPECT_TRUE(install.SystemFiles().empty()) << c.arguments << c.redirect;
  }
}

// HeldWalk, then a directory in the place of its lock file, which the run cannot delete.
std::string HeldWalkWithAnUndeletableLock(const Installation& install) {
  return HeldWalk(install) + "rm SYS/FDNODE0.BSY && mkdir -p SYS/FDNODE0.BSY/x; ";
}

// A task lock file that cannot be deleted at the end is named with the reason on stderr. The run
// is held while its answer fills the pipe; meanwhile a directory takes the lock file's place.
TEST(QueryStatus, ALockFileThatCannotBeDeletedIsNamed) {
  const Installation install(false, 600);  // some 130 KB of JSON, twice a pipe's buffer
  const std::string script =
      HeldWalkWithAnUndeletableLock(install) +
      "cat OUT.FIFO >held.out 3>&- & sleep 0.2; exec 3>&-; "
      "wait $run; echo $? >held.rc; wait; rm -r SYS/FDNODE0.BSY";
  ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0);
  EXPECT_EQ(e2e::ReadText(install / "held.rc"), "0\n");
  EXPECT_EQ(e2e::ReadText(install / "held.err"),
            "kestrel-query: Task lock file " + (install / "SYS/") +
                "FDNODE0.BSY cannot be deleted: Is a directory\n");
}

// Both at once: the lock file cannot be deleted and the answer cannot be written (its reader went
// away). The lock file's line comes first, the answer's second, and the status is 3.
TEST(QueryStatus, ALockFileNotDeletedAndAnAnswerNotWrittenAreBothTold) {
  const Installation install(false, 600);  // some 130 KB of JSON, twice a pipe's buffer
  const std::string script =
      HeldWalkWithAnUndeletableLock(install) +
      "head -c 100 OUT.FIFO >/dev/null 3>&- & reader=$!; sleep 0.2; exec 3>&-; "
      "wait $run; echo $? >held.rc; kill $reader 2>/dev/null; wait; rm -r SYS/FDNODE0.BSY";
  ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0);
  EXPECT_EQ(e2e::ReadText(install / "held.rc"), "3\n");
  EXPECT_EQ(e2e::ReadText(install / "held.err"),
            "kestrel-query: Task lock file " + (install / "SYS/") +
                "FDNODE0.BSY cannot be deleted: Is a directory\n"
                "kestrel-query: cannot write the answer to standard output: Broken pipe\n");
}

// A nodelist file rewritten while a walk runs (held on its full output FIFO): the answer may mix
// two nodelists, so the run ends with 11 and says which file changed.
TEST(QueryStatus, ANodelistChangedDuringTheRunEndsWith11) {
  const Installation install(false, 600);  // some 130 KB of JSON, twice a pipe's buffer
  const std::string script =
      HeldWalk(install) +
      "printf x >>FD/NODELIST.FDX; cat OUT.FIFO >/dev/null 3>&- & reader=$!; "
      "wait $run; echo $? >held.rc; exec 3>&-; wait $reader";
  ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0);
  EXPECT_EQ(e2e::ReadText(install / "held.rc"), "11\n");
  EXPECT_EQ(e2e::ReadText(install / "held.err"),
            "The nodelist changed during the run: " + (install / "FD/") +
                "NODELIST.FDX is not the file that was opened\n");
  EXPECT_TRUE(install.SystemFiles().empty());
}

// A SETUP.FD that another process holds deny-write is named with that reason, found by FD or
// named by --setup.
TEST(QuerySetup, ASetupFileHeldByAnotherProcessIsNamedWithTheReason) {
  const Installation install;
  const std::string setup = install / "FD/SETUP.FD";
  std::FILE* holder = platform::OpenShared(setup.c_str(), "r+b", platform::Share::DenyWrite);
  ASSERT_NE(holder, nullptr);
  const RunResult found = install.Run("zones");
  const RunResult named = install.Run("--setup " + Quote(setup) + " zones");
  std::fclose(holder);
  EXPECT_EQ(found.status, 11);
  EXPECT_EQ(found.err,
            "\nSETUP.FD must be in the current directory, or pointed to by\nan FD environment "
            "variable\n" + setup + ": another process is writing it\n");
  EXPECT_EQ(named.status, 11);
  EXPECT_EQ(named.err, "Cannot open " + setup + ": another process is writing it\n");
}

// --- Code pages --------------------------------------------------------------------------------

// What a run goes without is said on stderr, and the answer still stands: the task lock file
// (all 256 slots taken; --no-lock asks for none) and the dialling rules (PHONE.FDA unreadable).
TEST(QueryNotices, ARunWithoutALockFileOrDiallingRulesSaysSo) {
  const std::string noLock = "No task lock file is held: all 256 task lock slots are taken\n";
  struct Case {
    const char* arguments;
    bool slotsTaken;
    bool noRules;
    bool lockNotice;
    bool rulesNotice;
  } cases[] = {
      {"zones", true, false, true, false},
      {"--no-lock zones", true, false, false, false},
      {"node 2:250/101", false, true, false, true},
      {"--json points 2:250/101", false, true, false, true},
      {"points 2:250/101", false, true, false, false},  // no dialling in columns
      {"node 2:250/101", false, false, false, false},
  };
  for (const Case& c : cases) {
    Installation site;
    if (c.slotsTaken) {
      for (int slot = 0; slot < 256; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "FDNODE%x.BSY", static_cast<unsigned>(slot));
        fdtest::WriteFile(site / ("SYS/" + std::string(name)), std::string());
      }
    }
    if (c.noRules) std::filesystem::remove(site / "FD/PHONE.FDA");
    const RunResult r = site.Run(c.arguments);
    EXPECT_EQ(r.status, 0) << c.arguments << r.err;
    EXPECT_FALSE(r.out.empty()) << c.arguments;
    const std::string rules = "No dialling rules: PHONE.FDA cannot be opened (" + (site / "FD/") +
                              "PHONE.FDA: No such file or directory); nothing is dialable\n";
    EXPECT_EQ(r.err, (c.lockNotice ? noLock : "") + (c.rulesNotice ? rules : "")) << c.arguments;
  }
}

TEST(QueryCodePages, NamesAbove127InEachCodePage) {
  const Installation install;
  // Byte 0x9D of the sysop's name: a yen sign in 437, O with stroke in 850, Cyrillic E in 866.
  struct Case {
    const char* codePage;
    std::string letter;  // 0x9D in UTF-8
    std::string typed;   // a spelling of the name that finds it
  } cases[] = {
      {"437", "\xC2\xA5", "Hans \xC2\xA5strup"},
      {"850", "\xC3\x98", "hans \xC3\xB8strup"},  // the small letter, upper-cased by the search
      {"866", "\xD0\xAD", "HANS \xD1\x8Dstrup"},
  };
  for (const Case& c : cases) {
    const Env env = {{"KESTREL_CODEPAGE", c.codePage}};
    const std::vector<nlohmann::json> node =
        JsonLines(install.Run("--json node 2:250/102", env).out);
    ASSERT_EQ(node.size(), 1u) << c.codePage;
    EXPECT_EQ(node[0].at("sysop"), "Hans " + c.letter + "strup") << c.codePage;
    const RunResult found = install.Run("sysop " + Quote(c.typed), env);
    EXPECT_EQ(found.status, 0) << c.codePage << ": " << found.err;
    EXPECT_EQ(found.out, "2:250/102  node  -  Hans " + c.letter + "strup  Moor Point\n")
        << c.codePage;
  }
  // The bytes as stored: in columns as they are, in JSON as the characters of their numbers.
  const RunResult raw = install.Run("--raw sysop " + Quote("Hans \x9Dstrup"));
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, "2:250/102  node  -  Hans \x9Dstrup  Moor Point\n");
  const std::vector<nlohmann::json> json =
      JsonLines(install.Run("--raw --json node 2:250/102").out);
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0].at("sysop"), "Hans \xC2\x9Dstrup");
}

// --- Help ----------------------------------------------------------------------------------------

TEST(QueryHelp, EveryCommandHasHelpWithAnExample) {
  const Installation install;
  for (const char* arguments :
       {"--help", "-h", "node --help", "points --help", "nodes --help", "nets --help",
        "zones --help", "sysop --help", "dial --help", "--help sysop"}) {
    const RunResult r = install.Run(arguments, {{"FD", "/nonexistent"}});
    EXPECT_EQ(r.status, 0) << arguments;
    EXPECT_EQ(r.out.rfind("Usage: kestrel-query", 0), 0u) << arguments;
    EXPECT_NE(r.out.find("Example:\n  kestrel-query"), std::string::npos) << arguments;
  }
  const RunResult sysop = install.Run("sysop --help");
  EXPECT_NE(sysop.out.find("  _   ends the name there"), std::string::npos);
  EXPECT_NE(sysop.out.find("  ,   stands for any one character"), std::string::npos);
  EXPECT_NE(sysop.out.find("  *   at the end: every name"), std::string::npos);
  EXPECT_NE(sysop.out.find("  ?   any one character"), std::string::npos);
  EXPECT_NE(install.Run("nodes --help").out.find("  --status LIST"), std::string::npos);
  const RunResult version = install.Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kestrel-query (Kestrel) ", 0), 0u) << version.out;
}

// --- The README's examples of the library ----------------------------------------------------

TEST(QueryReadme, TheExamplesAreTheCompiledFiles) {
  const std::string readme = e2e::ReadText(std::string(KESTREL_SOURCE_DIR) + "/README.md");
  for (const char* file : {"/examples/classic_example.cpp", "/examples/modern_example.cpp"}) {
    const std::string example = e2e::ReadText(std::string(KESTREL_SOURCE_DIR) + file);
    ASSERT_FALSE(example.empty()) << file;
    // The README shows the file indented by four blanks, as a code block.
    std::string indented;
    std::size_t start = 0;
    while (start < example.size()) {
      const std::size_t end = example.find('\n', start);
      const std::string line = example.substr(start, end - start);
      indented += (line.empty() ? "" : "    ") + line + "\n";
      start = end + 1;
    }
    EXPECT_NE(readme.find(indented), std::string::npos)
        << "README.md must show " << file << " as it is:\n"
        << indented;
  }
}

TEST(QueryReadme, TheExampleRuns) {
  const Installation install;
  const std::string capture = install / ".example";
  std::filesystem::create_directories(capture);
  const RunResult example = e2e::RunCaptured(
      Quote(MODERN_EXAMPLE_BINARY) + " " + Quote(install / "FD/SETUP.FD") + " 2:250/101", capture);
  EXPECT_EQ(example.status, 0) << example.err;
  EXPECT_EQ(example.out, "2:250/101.1  Alpha Beta\n2:250/101.3  Gamma Delta\n");
  const RunResult classic = e2e::RunCaptured(
      Quote(CLASSIC_EXAMPLE_BINARY) + " " + Quote(install / "FD/") + " 2:250/101", capture);
  EXPECT_EQ(classic.status, 0) << classic.err;
  EXPECT_EQ(classic.out, example.out);
}

}  // namespace
