// End-to-end runs of the kestrel binary on compiled nodelists made by the writer: the USER lines
// it writes byte for byte, its console text and exit status, the notices for System lines it
// refuses, the task lock file, and the ways a SETUP.FD can name its directories.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

using fdtest::Address;
using fdtest::Source;
using fdtest::System;

using e2e::ReadText;
using e2e::RunResult;

// Runs kestrel in directory cwd with FD, TASK and the drive variables removed from the
// environment, then the given variables set; captures standard output, error and exit status.
RunResult RunKestrel(const std::string& cwd, const std::vector<std::pair<std::string, std::string>>& env,
                     const std::string& argument) {
  // The capture directory lies inside the working directory and has to exist before RunProgram
  // puts its out and err files there. create_directories accepts one that is already present, so
  // repeated runs in the same cwd are fine.
  const std::string capture = cwd + "/.run";
  std::filesystem::create_directories(capture);
  // An empty optional stands for removing the variable. RunProgram gets no full environment below,
  // so the child inherits that of the test process, and these entries keep a developer's own FD,
  // TASK or drive C from steering the run.
  std::map<std::string, std::optional<std::string>> changes = {
      {"FD", std::nullopt}, {"TASK", std::nullopt}, {"KESTREL_DRIVE_C", std::nullopt}};
  // Assignment replaces the removals above, so a variable the caller gives is set even when it is
  // one of the three.
  for (const auto& [name, value] : env) changes[name] = value;
  RunResult result =
      e2e::RunProgram({KESTREL_BINARY, argument}, cwd, capture, std::nullopt, changes);
  std::error_code ignored;  // the directory under cwd goes with cwd's own removal otherwise
  // The overload with an error code does not throw, so a failed clean-up cannot hide the result of
  // the run.
  std::filesystem::remove_all(capture, ignored);
  return result;
}

// The console text from the first System line on (the banner before it is the maker's).
std::string AfterBanner(const std::string& out) {
  // The notices for refused lines begin with the same word as the address lines, so they are kept
  // too. With no such line the text starts at the summary. When that is missing as well, rfind
  // gives npos, min turns it into out.size(), and substr returns an empty string instead of
  // throwing.
  std::size_t start = out.find("\nSystem");
  return start == std::string::npos ? out.substr(std::min(out.size(), out.rfind("\n\nProcessed")))
                                    : out.substr(start);
}

// Point 0 in the address is the node's own entry; other point numbers are the points that a System
// line exports.
System Sys(Address address, std::string sysop, Source source = Source::Raw) {
  System system;
  system.address = address;
  system.sysop = std::move(sysop);
  system.source = source;
  return system;
}

// Neighbours of 2:250/101 whose points a walk must not reach: the nodes around it, the same
// node number in the next net and in the next zone.
std::vector<System> Neighbourhood() {
  // Node 2:250/101 has its own entry here but no points, so a test that adds none exports nothing
  // for it. Callers' points are appended after these entries, which means the list handed to the
  // writer is not in address order.
  return {
      Sys({2, 2, 0, 0}, "Zone_Coordinator"),  Sys({2, 250, 0, 0}, "Net_Host"),
      Sys({2, 250, 100, 0}, "Node_Before"),   Sys({2, 250, 100, 1}, "Point_Before"),
      Sys({2, 250, 101, 0}, "Node_Sysop"),    Sys({2, 250, 102, 0}, "Node_After"),
      Sys({2, 250, 102, 1}, "Point_After"),   Sys({2, 251, 101, 0}, "Other_Net"),
      Sys({2, 251, 101, 1}, "Other_Net_Point"), Sys({3, 3, 0, 0}, "Other_Zone"),
      Sys({3, 250, 101, 1}, "Other_Zone_Point"),
  };
}

// A temporary FrontDoor installation: the compiled nodelist in FD/, lock files in SYS/, and the
// configuration file KESTREL.CFG with the outbound file USERS.TXT beside it.
class Installation {
 public:
  // The constructor makes the nodelist and the two directories only. A test has to call WriteSetup
  // and WriteConfig before Run, since the program needs both files. The points are taken by value
  // because they are moved into the nodelist.
  explicit Installation(std::vector<System> points, int fanout = 3, bool lowerCase = false) {
    fdtest::Nodelist nodelist;
    nodelist.systems = Neighbourhood();
    for (System& point : points) nodelist.systems.push_back(std::move(point));
    nodelist.nodelistFanout = fanout;
    nodelist.lowerCaseNames = lowerCase;
    fdtest::WriteNodelist(dir_ / "FD", nodelist);
    std::filesystem::create_directories(dir_ / "SYS");
  }

  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

  // SETUP.FD in FD/ with host paths (the default) or with the given texts.
  void WriteSetup(const std::string& name = "SETUP.FD") const {
    // Four arguments select the overload below, so this is no recursion. The semaphore path is
    // left empty.
    WriteSetup(dir_ / "SYS/", "", dir_ / "FD/", name);
  }
  void WriteSetup(const std::string& system, const std::string& semaphore,
                  const std::string& nodelist, const std::string& name = "SETUP.FD") const {
    // The directory is fixed to FD/, where the default environment of Run points. Only the file
    // name varies, for the test with lower-case names.
    fdtest::WriteFile(dir_ / ("FD/" + name), fdtest::EncodeSetup(system, semaphore, nodelist));
  }

  // The outbound path is relative and Run starts the program in this directory, so the list lands
  // where Outbound() reads it and the summary names it as plain USERS.TXT. The Outbound line comes
  // first because a System line ahead of it is not exported.
  void WriteConfig(const std::string& systemLines) const {
    fdtest::WriteFile(dir_ / "KESTREL.CFG", "Outbound USERS.TXT\r\n" + systemLines);
  }

  RunResult Run(std::vector<std::pair<std::string, std::string>> env = {}) const {
    // The default applies only when no variable is given. A test that passes some must include FD
    // itself, because RunKestrel removes the inherited one.
    if (env.empty()) env = {{"FD", dir_ / "FD"}};
    return RunKestrel(dir_.path(), env, "/CONFIG:KESTREL.CFG");
  }

  // The file is read in binary, so CR LF stays visible to the comparisons. A missing file reads as
  // an empty string, just like an empty one.
  std::string Outbound() const { return ReadText(dir_ / "USERS.TXT"); }

  // Lists whatever is in SYS/, not just names that look like lock files. The order of a directory
  // iterator is unspecified, so sort the result before comparing it with more than one name.
  std::vector<std::string> SystemDirFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "SYS"))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  kestrel_test::TempDir dir_;
};

// The name is right-aligned in 20 columns after "USER" and two blanks: alpha.beta has 10
// characters, so 10 blanks of padding join the two fixed ones. Before the @ the name is in lower
// case with dots; at the end of the line it keeps its capitals and has blanks.
const std::string kAlphaBeta = "USER            alpha.beta@east  2:250/101.1  Alpha Beta\r\n";
const std::string kGammaDelta = "USER           gamma.delta@east  2:250/101.3  Gamma Delta\r\n";

// The name is given with blanks for NodeFda and with underscores for the other sources, yet the
// expected USER lines are the same for all of them. Point 2 is left out, so the walk has to pass a
// gap in the numbers.
std::vector<System> AlphaAndGamma(Source source) {
  std::string alpha = source == Source::NodeFda ? "Alpha Beta" : "Alpha_Beta";
  std::string gamma = source == Source::NodeFda ? "Gamma Delta" : "Gamma_Delta";
  return {Sys({2, 250, 101, 1}, alpha, source), Sys({2, 250, 101, 3}, gamma, source)};
}

// One row of the table: the points to add, the System line to run and what must come out of it.
struct ExportCase {
  const char* name;
  std::vector<System> points;  // added under the neighbourhood
  const char* systemLine;
  // Compared byte for byte with USERS.TXT; empty when no point is exported.
  std::string outbound;
  const char* console;  // the System Address line
  // Counts the USER lines written, not the System lines read, although the summary calls them
  // systems.
  unsigned count;
};

// The console repeats the address as typed, right-aligned: 2:250/101.5 is two characters longer
// than 2:250/101 and has two blanks fewer before it. The USER lines show the numbers instead, so
// 0250 comes out as 250. Blanks after the subdomain are kept, which makes four before the address
// where the line ended in two. In the name with \x94 the escape ends only because g is no
// hexadecimal digit; a letter from a to f there would be taken into it.
std::vector<ExportCase> ExportCases() {
  return {
      {"RawNodelistRecords", AlphaAndGamma(Source::Raw), "System 2:250/101 east",
       kAlphaBeta + kGammaDelta, "\nSystem Address            2:250/101; subdomain east", 2},
      {"PointListRecords", AlphaAndGamma(Source::PointPvt), "System 2:250/101 east",
       kAlphaBeta + kGammaDelta, "\nSystem Address            2:250/101; subdomain east", 2},
      {"NodeDataRecords", AlphaAndGamma(Source::NodeFda), "System 2:250/101 east",
       kAlphaBeta + kGammaDelta, "\nSystem Address            2:250/101; subdomain east", 2},
      {"NameOverTwentyCharacters", {Sys({2, 250, 101, 7}, "Maximiliana_Oberndorfer-Kling")},
       "System 2:250/101 east",
       "USER  maximiliana.oberndorfer-kling@east  2:250/101.7  Maximiliana Oberndorfer-Kling\r\n",
       "\nSystem Address            2:250/101; subdomain east", 1},
      {"NameOfExactlyTwentyCharacters", {Sys({2, 250, 101, 2}, "Twenty_Chars_Exactly")},
       "System 2:250/101 east", "USER  twenty.chars.exactly@east  2:250/101.2  Twenty Chars Exactly\r\n",
       "\nSystem Address            2:250/101; subdomain east", 1},
      {"PointPartIsNotRead", AlphaAndGamma(Source::Raw), "System 2:250/101.5 east",
       kAlphaBeta + kGammaDelta, "\nSystem Address          2:250/101.5; subdomain east", 2},
      {"LeadingZeroInNet", AlphaAndGamma(Source::Raw), "System 2:0250/101 east",
       kAlphaBeta + kGammaDelta, "\nSystem Address           2:0250/101; subdomain east", 2},
      {"TwoWordSubdomain", {Sys({2, 250, 101, 1}, "Alpha_Beta")}, "System 2:250/101 east side",
       "USER            alpha.beta@east side  2:250/101.1  Alpha Beta\r\n",
       "\nSystem Address            2:250/101; subdomain east side", 1},
      {"BlanksBeforeSubdomainSkippedTrailingKept", {Sys({2, 250, 101, 1}, "Alpha_Beta")},
       "System 2:250/101   east  ", "USER            alpha.beta@east    2:250/101.1  Alpha Beta\r\n",
       "\nSystem Address            2:250/101; subdomain east  ", 1},
      {"LetterAbove127Kept", {Sys({2, 250, 101, 1}, "Sven_Kr\x94ger")}, "System 2:250/101 east",
       "USER           sven.kr\x94ger@east  2:250/101.1  Sven Kr\x94ger\r\n",
       "\nSystem Address            2:250/101; subdomain east", 1},
      {"NodeWithoutPoints", {}, "System 2:250/101 east", "",
       "\nSystem Address            2:250/101; subdomain east", 0},
      {"NodeNotInNodelist", {}, "System 2:250/999 east", "",
       "\nSystem Address            2:250/999; subdomain east"
       "\nNode 2:250/999 is not in the nodelist", 0},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would show the struct as raw bytes.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class ExportTest : public testing::TestWithParam<ExportCase> {};

// Each row gets an installation of its own, so no outbound file is carried over from another row.
TEST_P(ExportTest, WritesUserLinesAndSummary) {
  const ExportCase& c = GetParam();
  Installation fd(c.points);
  fd.WriteSetup();
  fd.WriteConfig(std::string(c.systemLine) + "\r\n");

  RunResult run = fd.Run();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(fd.Outbound(), c.outbound);
  // The whole console text after the banner is compared, so an extra notice or a line out of order
  // fails the row as well.
  EXPECT_EQ(AfterBanner(run.out), std::string(c.console) + "\n\nProcessed " +
                                      std::to_string(c.count) + " systems to USERS.TXT");
  EXPECT_EQ(run.err, "");
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExportTest, testing::ValuesIn(ExportCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The summary must add up both nodes: 3 points of 2:250/101 and 4 of 2:250/105 make 7.
TEST(ExportRun, TwoSystemsAddUpTheirPoints) {
  std::vector<System> points;
  for (std::uint16_t p : std::initializer_list<std::uint16_t>{1, 2, 9}) points.push_back(Sys({2, 250, 101, p}, "First_Node"));
  // The neighbourhood has no node 105, so its own entry is added here. As point 0 it gives no USER
  // line and is not counted.
  points.push_back(Sys({2, 250, 105, 0}, "Node_Five"));
  for (std::uint16_t p : std::initializer_list<std::uint16_t>{1, 4, 5, 6})
    points.push_back(Sys({2, 250, 105, p}, "Second_Node"));
  Installation fd(points);
  fd.WriteSetup();
  fd.WriteConfig("System 2:250/101 east\r\nSystem 2:250/105 west\r\n");

  RunResult run = fd.Run();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The lines follow the order of the System lines in the configuration and, within a node, rising
  // point numbers.
  std::string expected;
  for (int p : {1, 2, 9})
    expected += "USER            first.node@east  2:250/101." + std::to_string(p) + "  First Node\r\n";
  for (int p : {1, 4, 5, 6})
    expected += "USER           second.node@west  2:250/105." + std::to_string(p) + "  Second Node\r\n";
  EXPECT_EQ(fd.Outbound(), expected);
  EXPECT_NE(run.out.find("\nSystem Address            2:250/105; subdomain west"), std::string::npos);
  // ends_with also checks that nothing follows the summary, not even a line end.
  EXPECT_TRUE(run.out.ends_with("\n\nProcessed 7 systems to USERS.TXT")) << run.out;
}

// The points must come out in numeric order, with 2 before 10, and none may be lost or repeated.
TEST(ExportRun, ManyPointsAcrossADeepIndex) {
  std::vector<System> points;
  std::string expected;
  for (std::uint16_t p = 1; p <= 60; ++p) {
    points.push_back(Sys({2, 250, 101, p}, "P_" + std::to_string(p)));
    // The padding fills the 20 columns of the name: "p.7" takes 17 blanks and "p.42" takes 16.
    expected += std::string("USER  ") + std::string(20 - 2 - std::to_string(p).size(), ' ') +
                "p." + std::to_string(p) + "@east  2:250/101." + std::to_string(p) + "  P " +
                std::to_string(p) + "\r\n";
  }
  // With the 11 neighbours the nodelist holds 71 systems, far more than the fanout of 4.
  Installation fd(points, 4);
  fd.WriteSetup();
  fd.WriteConfig("System 2:250/101 east\r\n");

  RunResult run = fd.Run();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(fd.Outbound(), expected);
  EXPECT_TRUE(run.out.ends_with("Processed 60 systems to USERS.TXT")) << run.out;
}

// System lines that name no node and subdomain are refused with a notice naming the line; the
// lines around them are exported as usual.
struct RefusedCase {
  const char* name;
  // The text after "System ", trailing blanks included, because the notice repeats it unchanged.
  const char* systemValue;
  // Only the fixed part of the notice; the test appends systemValue to it.
  const char* notice;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedLineTest : public testing::TestWithParam<RefusedCase> {};

// The refused line comes first and a good one follows, so the test also shows that the run goes on
// and still ends with status 0.
TEST_P(RefusedLineTest, NoticeAndNothingWritten) {
  const RefusedCase& c = GetParam();
  Installation fd({Sys({2, 250, 101, 1}, "Alpha_Beta")});
  fd.WriteSetup();
  fd.WriteConfig("System " + std::string(c.systemValue) + "\r\nSystem 2:250/101 east\r\n");

  RunResult run = fd.Run();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Many of the refused values come close to 2:250/101, whose point is Alpha Beta. Had such a line
  // been accepted, a second USER line would appear here.
  EXPECT_EQ(fd.Outbound(), "USER            alpha.beta@east  2:250/101.1  Alpha Beta\r\n");
  // A refused line gives its notice and no System Address line, and it adds nothing to the count.
  EXPECT_EQ(AfterBanner(run.out), std::string(c.notice) + c.systemValue +
                                      "\nSystem Address            2:250/101; subdomain east"
                                      "\n\nProcessed 1 systems to USERS.TXT");
}

// Two of the large numbers are chosen to wrap onto the existing node in 16 bits: 65538 is 65536 +
// 2 and 65786 is 65536 + 250. Without the range check both would export Alpha Beta under a wrong
// address, whereas 70000 would become 4464, a zone the nodelist does not have.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLineTest,
    testing::Values(
        RefusedCase{"NoSubdomain", "2:250/101", "\nSystem line without a subdomain, skipped: "},
        RefusedCase{"OnlyBlanksAfterAddress", "2:250/101   ",
                    "\nSystem line without a subdomain, skipped: "},
        RefusedCase{"NoColon", "250/101 east", "\nSystem address is not zone:net/node, skipped: "},
        RefusedCase{"NoSlash", "2:250 east", "\nSystem address is not zone:net/node, skipped: "},
        RefusedCase{"TextAfterTheNode", "2:250/101junk x",
                    "\nSystem address is not zone:net/node, skipped: "},
        RefusedCase{"NegativeNode", "2:250/-101 east",
                    "\nSystem address is not zone:net/node, skipped: "},
        RefusedCase{"ZoneAbove65535", "65538:250/101 wrapped",
                    "\nSystem address has a number above 65535, skipped: "},
        RefusedCase{"NetAbove65535", "2:65786/101 east",
                    "\nSystem address has a number above 65535, skipped: "},
        RefusedCase{"ZoneOf70000", "70000:1/1 east",
                    "\nSystem address has a number above 65535, skipped: "}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ExportRun, LockFileIsGoneAfterTheRun) {
  Installation fd(AlphaAndGamma(Source::Raw));
  fd.WriteSetup();
  fd.WriteConfig("System 2:250/101 east\r\n");

  // Both runs share one installation, so the second starts with the USERS.TXT of the first in
  // place.
  for (const char* task : {"0", "3"}) {
    RunResult run = fd.Run({{"FD", fd / "FD"}, {"TASK", task}});
    EXPECT_EQ(run.status, 0) << "TASK=" << task << run.out << run.err;
    EXPECT_EQ(fd.Outbound(), kAlphaBeta + kGammaDelta) << "TASK=" << task;
    // The lock file's name depends on TASK, so the directory is required to be empty instead of
    // one name being looked for.
    EXPECT_EQ(fd.SystemDirFiles(), std::vector<std::string>{}) << "TASK=" << task;
  }
}

TEST(ExportRun, SetupPathsOnAMappedDrive) {
  Installation fd(AlphaAndGamma(Source::Raw));
  // The semaphore path is empty, so the system path C:\SYS\ holds the lock file.
  fd.WriteSetup("C:\\SYS\\", "", "C:\\FD\\");
  fd.WriteConfig("System 2:250/101 east\r\n");

  // Drive C stands for the root of the installation, so C:\FD is its FD/ directory. The
  // configuration and outbound files stay relative to the working directory and do not use the
  // mapping.
  RunResult run = fd.Run({{"FD", "C:\\FD"}, {"KESTREL_DRIVE_C", fd.path()}});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(fd.Outbound(), kAlphaBeta + kGammaDelta);
  EXPECT_TRUE(run.out.ends_with("\n\nProcessed 2 systems to USERS.TXT")) << run.out;
  EXPECT_EQ(fd.SystemDirFiles(), std::vector<std::string>{});
}

TEST(ExportRun, SetupPathsInMacros) {
  Installation fd(AlphaAndGamma(Source::Raw));
  // The system path is the root of the installation here, not SYS/, and the macro puts it in front
  // of the other two. The lock file therefore belongs in SYS/ by way of the semaphore path.
  fd.WriteSetup(fd / "", "$[SYSPATH]SYS/", "$[SYSPATH]FD/");
  fd.WriteConfig("System 2:250/101 east\r\n");

  RunResult run = fd.Run();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(fd.Outbound(), kAlphaBeta + kGammaDelta);
  EXPECT_EQ(fd.SystemDirFiles(), std::vector<std::string>{});
}

TEST(ExportRun, NodelistFilesStoredInLowerCase) {
  Installation fd(AlphaAndGamma(Source::PointPvt), 3, /*lowerCase=*/true);
  fd.WriteSetup("setup.fd");
  fd.WriteConfig("System 2:250/101 east\r\n");
  // Stops the test early when the writer did not make the lower-case files that the run is meant
  // to find.
  ASSERT_TRUE(std::filesystem::exists(fd / "FD/nodelist.fdx"));

  RunResult run = fd.Run();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(fd.Outbound(), kAlphaBeta + kGammaDelta);
  EXPECT_EQ(fd.SystemDirFiles(), std::vector<std::string>{});
}

// The bundled sample, compiled by fdcompile as tools/run-sample.sh does it.
TEST(ExportRun, BundledSample) {
  namespace fs = std::filesystem;
  const fs::path compiler = FDCOMPILE_BINARY;
  // The build supplies the path of the compiler; without that program there is no nodelist to run
  // on, so the test ends here.
  ASSERT_TRUE(fs::exists(compiler)) << "fdcompile is not built: " << compiler;
  const std::string examples = std::string(KESTREL_SOURCE_DIR) + "/examples";
  kestrel_test::TempDir dir;
  // Keeps the compiler's console files out of the directory that receives the nodelist.
  kestrel_test::TempDir capture;
  const RunResult compiled =
      e2e::RunProgram({compiler.string(), "--points", examples + "/POINTS.TXT",
                       examples + "/NODELIST.TXT", dir.path()},
                      "", capture.path(), std::nullopt);
  // An assertion rather than an expectation, since the steps below need the compiled files.
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  // The program runs on a copy, so its outbound file is made in the temporary directory and not
  // among the examples.
  fs::copy_file(examples + "/KESTREL.CFG", dir / "KESTREL.CFG");

  // One directory serves as FD, as working directory and as home of the configuration. No SETUP.FD
  // is written by the test, so the one in use comes from the compile step.
  RunResult run = RunKestrel(dir.path(), {{"FD", dir.path()}}, "/CONFIG:KESTREL.CFG");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadText(dir / "USERS.TXT"),
            "USER            alpha.beta@harwick  2:250/101.1  Alpha Beta\r\n"
            "USER           gamma.delta@harwick  2:250/101.3  Gamma Delta\r\n"
            "USER  maximiliana.oberndorfer-kling@harwick  2:250/101.4  "
            "Maximiliana Oberndorfer-Kling\r\n"
            "USER           sven.kr\x94ger@east side  2:250/102.1  Sven Kr\x94ger\r\n"
            "USER          uta.lorenzen@east side  2:250/102.2  Uta Lorenzen\r\n"
            "USER          quentin.hale@lakeside  1:104/1.1  Quentin Hale\r\n"
            "USER          rosa.delgado@lakeside  1:104/1.2  Rosa Delgado\r\n"
            "USER          silas.warren@lakeside  1:104/1.5  Silas Warren\r\n"
            "USER            tamsin.orr@south  3:640/10.1  Tamsin Orr\r\n");
  // Node 103 has no USER line in the list above, yet its System line is still reported on the
  // console.
  EXPECT_NE(run.out.find("\nSystem Address            2:250/103; subdomain harwick"),
            std::string::npos);
  // The count is 3 for harwick, 2 for east side, 3 for lakeside and 1 for south.
  EXPECT_TRUE(run.out.ends_with("\n\nProcessed 9 systems to USERS.TXT")) << run.out;
}

}  // namespace
