// Runs of the kestrel binary that fail, are stopped or meet a damaged nodelist: each must leave
// the sysop's earlier user list exactly as it was, leave no temporary or lock file behind, end
// with its own status and say what happened. Runs that are stopped or overlap are real processes
// started by sh, signalled with kill; a run is held in the middle of its export by a FIFO as its
// configuration file, which the script writes line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;

using e2e::Quote;
using e2e::ReadText;
using Result = e2e::RunResult;
using fdtest::Source;
using fdtest::System;

// The list a sysop had before the run: it must come out of every failed run byte for byte.
const std::string kEarlierList =
    "USER            alpha.beta@east  2:250/101.1  Alpha Beta\r\n"
    "USER          kept.earlier@east  2:250/101.9  Kept Earlier\r\n";
const std::string kTemporary = ".USERS.TXT.kestrel-new";

System Sys(fdtest::Address address, std::string sysop, Source source = Source::Raw) {
  System system;
  system.address = address;
  system.sysop = std::move(sysop);
  system.source = source;
  return system;
}

// Node 2:250/101 with points 1 to 3 and node 2:250/103 with 60 points, their records in the
// given data file.
std::vector<System> Points(Source source = Source::Raw) {
  std::vector<System> systems = {Sys({2, 250, 101, 0}, "Node_Sysop")};
  for (std::uint16_t p = 1; p <= 3; ++p) {
    systems.push_back(Sys({2, 250, 101, p}, "Point_" + std::to_string(p), source));
  }
  systems.push_back(Sys({2, 250, 103, 0}, "Many_Host"));
  for (std::uint16_t p = 1; p <= 60; ++p) {
    systems.push_back(Sys({2, 250, 103, p}, "Many_" + std::to_string(p), source));
  }
  return systems;
}

const std::string kPoints101 =
    "USER               point.1@east  2:250/101.1  Point 1\r\n"
    "USER               point.2@east  2:250/101.2  Point 2\r\n"
    "USER               point.3@east  2:250/101.3  Point 3\r\n";

// A FrontDoor installation: SETUP.FD in fd/ names sem/ for the lock files and nl/ for the
// nodelist; the configuration K.CFG names the outbound file USERS.TXT, which holds the earlier
// list.
class Site {
 public:
  explicit Site(std::vector<System> systems = Points()) {
    fs::create_directories(dir_ / "fd");
    fs::create_directories(dir_ / "sem");
    WriteSetup(dir_ / "sem/");
    fdtest::Nodelist list;
    list.systems = std::move(systems);
    fdtest::WriteNodelist(dir_ / "nl", list);
    fdtest::WriteFile(Path("USERS.TXT"), kEarlierList);
  }

  std::string Path(const std::string& name) const { return dir_ / name; }
  // An empty semaphore path stands for the system path; both empty name no directory.
  void WriteSetup(const std::string& semaphore, bool systemPath = true) const {
    fdtest::WriteFile(dir_ / "fd/SETUP.FD",
                      fdtest::EncodeSetup(systemPath ? dir_ / "fd/" : "", semaphore, dir_ / "nl/"));
  }
  void WriteConfig(const std::string& systemLines, const std::string& name = "K.CFG") const {
    fdtest::WriteFile(Path(name), "Outbound USERS.TXT\n" + systemLines);
  }

  // The command that runs kestrel in the site's directory with only FD set.
  std::string CommandWith(const std::string& argument) const {
    return "cd " + Quote(dir_.path()) + " && env -i FD=" + Quote(dir_ / "fd") + " " +
           Quote(KESTREL_BINARY) + " " + Quote(argument);
  }
  std::string Command(const std::string& config = "K.CFG") const {
    return CommandWith("/CONFIG:" + config);
  }
  // shellSetup runs in the shell first (a file size limit, say); runs with it are POSIX only.
  Result Run(const std::string& config = "K.CFG", const std::string& shellSetup = "") const {
    if (shellSetup.empty()) return RunWith("/CONFIG:" + config);
    return e2e::RunCaptured(shellSetup + Command(config), io_.path());
  }
  Result RunWith(const std::string& argument) const {
    return e2e::RunProgram({KESTREL_BINARY, argument}, dir_.path(), io_.path(),
                           std::map<std::string, std::string>{{"FD", dir_ / "fd"}});
  }

  // Runs a shell script in the site's directory (sh -c); true when it ran to its end.
  bool Script(const std::string& script) const {
    return std::system(("cd " + Quote(dir_.path()) + " && sh -c " + Quote(script)).c_str()) == 0;
  }

  std::string Outbound() const { return ReadText(Path("USERS.TXT")); }

  // Temporary outbound files and task lock files the runs left.
  std::vector<std::string> Leftovers() const {
    return kestrel_test::RunLeftovers(dir_.path(), dir_ / "sem");
  }

 private:
  kestrel_test::TempDir dir_;
  kestrel_test::TempDir io_;
};

// The start of a script that holds a run in the middle of its export: kestrel reads its
// configuration from the FIFO HOLD.CFG, which the script keeps open on descriptor 3 and writes
// the given lines into; once the temporary outbound file exists (the Outbound line is read) and
// the System lines have had their moment, the script goes on. $run is the process id. Stop
// signals get their default action back, as a shell's background job would have SIGINT ignored.
std::string HoldRun(const Site& site, const std::string& lines) {
  const std::string command =
      "env -i FD=" + Quote(site.Path("fd")) + " " + Quote(KESTREL_BINARY) + " /CONFIG:HOLD.CFG";
  return "rm -f HOLD.CFG; mkfifo HOLD.CFG || exit 1; "
         "env --default-signal=INT,TERM,HUP " +
         command + " >held.out 2>held.err 3>&- & run=$!; exec 3<>HOLD.CFG; printf '%s' " +
         Quote(lines) + " >&3; i=0; while [ ! -e " + kTemporary +
         " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; sleep 0.2; ";
}

// The end of such a script: the FIFO closed, the run's status into held.rc.
const std::string kEndHeldRun = "exec 3>&-; wait $run; echo $? >held.rc";

TEST(FailedRun, NodelistFaultsEndTheRunWithStatus11) {
  struct Case {
    const char* label;
    Source source;
    const char* damagedFile;  // in nl/
    bool emptied;             // emptied, else removed
    std::string message;      // after the nodelist directory
  } cases[] = {
      {"index cut to its header", Source::Raw, "NODELIST.FDX", false,
       "Nodelist error 23: a NODELIST.FDX page is empty or damaged (DIRNODELIST.FDX)"},
      {"empty private point list", Source::PointPvt, "FDPOINT.PVT", true,
       "Nodelist error 22: a node record cannot be read (DIRFDPOINT.PVT)"},
      {"missing private point list", Source::PointPvt, "FDPOINT.PVT", false,
       "Nodelist error 21: FDPOINT.PVT is not available (DIRFDPOINT.PVT: No such file or "
       "directory)"},
      {"missing node data file", Source::NodeFda, "FDNODE.FDA", false,
       "Nodelist error 19: FDNODE.FDA is not available (DIRFDNODE.FDA: No such file or "
       "directory)"},
  };
  for (const Case& c : cases) {
    Site site(Points(c.source));
    const std::string damaged = site.Path("nl/") + c.damagedFile;
    if (std::string(c.damagedFile) == "NODELIST.FDX") {
      fs::resize_file(damaged, 741);
    } else if (c.emptied) {
      fdtest::WriteFile(damaged, std::string());
    } else {
      fs::remove(damaged);
    }
    site.WriteConfig("System 2:250/101 east\nSystem 2:250/103 many\n");
    const Result r = site.Run();
    std::string message = c.message;
    message.replace(message.find("DIR"), 3, site.Path("nl/"));
    EXPECT_EQ(r.status, 11) << c.label;
    EXPECT_NE(r.out.find("\n" + message + "\nExport stopped; the outbound file is left as it was"),
              std::string::npos)
        << c.label << r.out;
    EXPECT_EQ(r.out.find("Processed"), std::string::npos) << c.label;
    EXPECT_EQ(site.Outbound(), kEarlierList) << c.label;
    EXPECT_TRUE(site.Leftovers().empty()) << c.label;
  }
}

// Errors of the open that the export does not meet do not fail the run: no FDNET.PVT and no
// PHONE.FDA while every point comes from the raw nodelist.
TEST(FailedRun, FilesTheExportDoesNotNeedMayBeMissing) {
  Site site;
  fs::remove(site.Path("nl/FDNET.PVT"));
  fs::remove(site.Path("nl/PHONE.FDA"));
  site.WriteConfig("System 2:250/101 east\n");
  const Result r = site.Run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(site.Outbound(), kPoints101);
  EXPECT_TRUE(site.Leftovers().empty());
}

// A file size limit and a full device: the list on the disk stays the earlier one.
TEST(FailedRun, WriteFailuresKeepTheEarlierList) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "Windows has no file size limit";
  Site site;
  site.WriteConfig("System 2:250/103 many\nSystem 2:250/101 east\n");
  for (const char* limit : {"ulimit -f 1; ", "trap '' XFSZ; ulimit -f 1; "}) {
    const Result r = site.Run("K.CFG", limit);
    EXPECT_EQ(r.status, 1) << limit;
    EXPECT_EQ(r.err, "Unable to write outbound file: File too large\n") << limit;
    EXPECT_EQ(site.Outbound(), kEarlierList) << limit;
    EXPECT_TRUE(site.Leftovers().empty()) << limit;
  }
}

// A new outbound file that a failed run would have made stays absent.
TEST(FailedRun, AnAbsentOutboundFileStaysAbsent) {
  Site site;
  fs::remove(site.Path("USERS.TXT"));
  fs::resize_file(site.Path("nl/NODELIST.FDX"), 741);
  site.WriteConfig("System 2:250/101 east\n");
  EXPECT_EQ(site.Run().status, 11);
  EXPECT_FALSE(fs::exists(site.Path("USERS.TXT")));
  EXPECT_TRUE(site.Leftovers().empty());
}

// A directory that cannot be written to the disk after the rename (here: one that may not be read,
// so that it cannot be opened for its sync): the new list is in place and the run says so.
TEST(Replacement, AFailedSyncOfTheDirectoryIsANotice) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "Windows writes its renames through";
  Site site;
  fs::create_directories(site.Path("out"));
  fdtest::WriteFile(site.Path("out/USERS.TXT"), kEarlierList);
  fdtest::WriteFile(site.Path("K.CFG"), "Outbound out/USERS.TXT\nSystem 2:250/101 east\n");
  fs::permissions(site.Path("out"), fs::perms(0300));
  // Root opens the directory whatever its permissions say.
  const bool opens = site.Script("ls out >/dev/null 2>&1");
  const Result r = site.Run();
  fs::permissions(site.Path("out"), fs::perms(0755));
  if (opens) GTEST_SKIP() << "the directory can be read by this user";
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nNotice: out/USERS.TXT is in place, but its directory could not be "
                       "written to the disk: Permission denied\n\nProcessed 3 systems to "
                       "out/USERS.TXT"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadText(site.Path("out/USERS.TXT")), kPoints101);
  EXPECT_FALSE(fs::exists(site.Path("out/.USERS.TXT.kestrel-new")));
}

// The new list takes the place of the old one with its permission bits; through a symbolic link
// the file it names is replaced and the link stays.
TEST(Replacement, KeepsPermissionBitsAndLinks) {
  if (kestrel_test::OnWindows())
    GTEST_SKIP() << "permission bits and symbolic links are POSIX ones";
  Site site;
  site.WriteConfig("System 2:250/101 east\n");
  fs::permissions(site.Path("USERS.TXT"), fs::perms(0640));
  Result r = site.Run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(site.Outbound(), kPoints101);
  EXPECT_EQ(fs::status(site.Path("USERS.TXT")).permissions(), fs::perms(0640));

  fs::create_directories(site.Path("real"));
  fdtest::WriteFile(site.Path("real/LIST.TXT"), kEarlierList);
  fs::remove(site.Path("USERS.TXT"));
  fs::create_symlink("real/LIST.TXT", site.Path("USERS.TXT"));
  r = site.Run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::is_symlink(site.Path("USERS.TXT")));
  EXPECT_EQ(ReadText(site.Path("real/LIST.TXT")), kPoints101);
  EXPECT_FALSE(fs::exists(site.Path("real/.LIST.TXT.kestrel-new")));
}

// A path that is no regular file is written directly: standard output through a pipe.
TEST(Replacement, StandardOutputIsWrittenDirectly) {
  if (kestrel_test::OnWindows())
    GTEST_SKIP() << "the run is piped by a POSIX shell to /dev/stdout";
  Site site;
  fdtest::WriteFile(site.Path("K.CFG"), "Outbound /dev/stdout\nSystem 2:250/101 east\n");
  ASSERT_TRUE(site.Script(site.Command() + " | cat >piped.txt"));
  const std::string piped = ReadText(site.Path("piped.txt"));
  EXPECT_NE(piped.find(kPoints101), std::string::npos) << piped;
  EXPECT_NE(piped.find("Processed 3 systems to /dev/stdout"), std::string::npos) << piped;
  EXPECT_EQ(site.Outbound(), kEarlierList);
  EXPECT_TRUE(site.Leftovers().empty());
}

// SIGTERM, SIGINT and SIGHUP in the middle of a long export: the run ends as stopped by the
// signal (the shell's status 128 + N), the lock file and the temporary file are gone.
TEST(StoppedRun, StopSignalsTidyUpAndKeepTheEarlierList) {
  if (kestrel_test::OnWindows())
    GTEST_SKIP()
        << "signals and a POSIX shell; Wine sends no console events to a run without a console";
  struct Case {
    const char* signal;
    const char* status;
  } cases[] = {{"TERM", "143\n"}, {"INT", "130\n"}, {"HUP", "129\n"}};
  for (const Case& c : cases) {
    Site site;
    const std::string script = HoldRun(site, "Outbound USERS.TXT\nSystem 2:250/103 many\n") +
                               "ls sem >locks.seen; " + "kill -" + c.signal + " $run; " +
                               kEndHeldRun;
    ASSERT_TRUE(site.Script(script)) << c.signal;
    EXPECT_EQ(ReadText(site.Path("held.rc")), c.status) << c.signal;
    EXPECT_EQ(ReadText(site.Path("locks.seen")), "FDNODE0.BSY\n") << c.signal;
    EXPECT_EQ(site.Outbound(), kEarlierList) << c.signal;
    EXPECT_TRUE(site.Leftovers().empty()) << c.signal;
  }
}

// Two runs on one outbound file: the second is refused while the first writes, and the first
// one's list comes out whole.
TEST(StoppedRun, TwoRunsOnOneOutboundFileExcludeEachOther) {
  if (kestrel_test::OnWindows())
    GTEST_SKIP() << "the runs are held by a FIFO and a POSIX shell";
  Site site;
  site.WriteConfig("System 2:250/103 many\n", "OTHER.CFG");
  const std::string script =
      HoldRun(site, "Outbound USERS.TXT\nSystem 2:250/101 east\n") + site.Command("OTHER.CFG") +
      " >second.out 2>second.err; echo $? >second.rc; cp USERS.TXT during.txt; " +
      "printf 'System 2:250/101 again\\n' >&3; " + kEndHeldRun;
  ASSERT_TRUE(site.Script(script));
  EXPECT_EQ(ReadText(site.Path("second.rc")), "1\n");
  EXPECT_EQ(ReadText(site.Path("second.err")),
            "Unable to open outbound file: another process is writing USERS.TXT\n");
  EXPECT_EQ(ReadText(site.Path("during.txt")), kEarlierList);
  EXPECT_EQ(ReadText(site.Path("held.rc")), "0\n") << ReadText(site.Path("held.out"));
  std::string again = kPoints101;
  for (std::size_t at = again.find("@east"); at != std::string::npos;
       at = again.find("@east", at + 1)) {
    again.replace(at, 5, "@again");
  }
  EXPECT_EQ(site.Outbound(), kPoints101 + again);
  EXPECT_TRUE(site.Leftovers().empty());
}

// kill -9 leaves its temporary file and its lock file; the next run takes the temporary file
// over and leaves none, while the stale lock file stays for the sysop to delete.
TEST(StoppedRun, ATemporaryFileLeftByKill9IsTakenOver) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "kill -9 and a POSIX shell";
  Site site;
  site.WriteConfig("System 2:250/101 east\n");
  const std::string script = HoldRun(site, "Outbound USERS.TXT\nSystem 2:250/103 many\n") +
                             "kill -KILL $run; " + kEndHeldRun + "; ls -a >left.txt; " +
                             site.Command() + " >next.out 2>&1; echo $? >next.rc";
  ASSERT_TRUE(site.Script(script));
  EXPECT_NE(ReadText(site.Path("left.txt")).find(kTemporary), std::string::npos);
  EXPECT_EQ(ReadText(site.Path("next.rc")), "0\n") << ReadText(site.Path("next.out"));
  EXPECT_EQ(site.Outbound(), kPoints101);
  EXPECT_EQ(site.Leftovers(), std::vector<std::string>{"FDNODE0.BSY"});
}

// No task lock file: the run says so and why, and goes on.
TEST(LockNotice, RunsWithoutALockFileSaySo) {
  Site site;
  site.WriteConfig("System 2:250/101 east\n");
  struct Case {
    const char* label;
    std::string semaphore;
    std::string notice;
  } cases[] = {
      {"missing directory", site.Path("nosuch/"),
       "\nNo task lock file is held: " + site.Path("nosuch/") +
           "FDNODE0.BSY cannot be created: No such file or directory"},
      {"no semaphore directory", "", "\nNo task lock file is held: no system directory is set"},
  };
  for (const Case& c : cases) {
    site.WriteSetup(c.semaphore, !c.semaphore.empty());
    const Result r = site.Run();
    EXPECT_EQ(r.status, 0) << c.label;
    EXPECT_NE(r.out.find(c.notice + "\nSystem Address"), std::string::npos) << c.label << r.out;
    EXPECT_EQ(site.Outbound(), kPoints101) << c.label;
  }
  // A read-only directory binds only a user without the right to override it (not root).
  fs::create_directories(site.Path("ro"));
  fs::permissions(site.Path("ro"), fs::perms(0555));
  // (Windows creates files in a read-only directory: the attribute means nothing there.)
  if (!kestrel_test::OnWindows() && !site.Script("touch ro/probe 2>/dev/null")) {
    site.WriteSetup(site.Path("ro/"));
    const Result r = site.Run();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nNo task lock file is held: " + site.Path("ro/") +
                         "FDNODE0.BSY cannot be created: Permission denied"),
              std::string::npos)
        << r.out;
  }
  fs::permissions(site.Path("ro"), fs::perms(0755));
  site.WriteSetup(site.Path("sem/"));
  for (int slot = 0; slot < 256; ++slot) {
    char name[32];
    std::snprintf(name, sizeof name, "sem/FDNODE%x.BSY", static_cast<unsigned>(slot));
    fdtest::WriteFile(site.Path(name), std::string());
  }
  const Result r = site.Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nNo task lock file is held: all 256 task lock slots are taken"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(site.Leftovers().size(), 256u);
}

// A point whose record has no sysop name gets no USER line and is not counted; a name of
// underscores alone reads as blanks and is no name either.
TEST(ExportNotice, APointWithoutASysopNameIsSkipped) {
  for (const char* sysop : {"", "_", "___"}) {
    std::vector<System> systems = Points();
    systems[2].sysop = sysop;  // 2:250/101.2
    Site site(systems);
    site.WriteConfig("System 2:250/101 east\n");
    const Result r = site.Run();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(site.Outbound(),
              "USER               point.1@east  2:250/101.1  Point 1\r\n"
              "USER               point.3@east  2:250/101.3  Point 3\r\n")
        << sysop;
    EXPECT_NE(r.out.find("\nSystem Address            2:250/101; subdomain east"
                         "\nPoint 2:250/101.2 has no sysop name, skipped"
                         "\n\nProcessed 2 systems to USERS.TXT"),
              std::string::npos)
        << sysop << r.out;
  }
}

// The /CONFIG value is looked up as typed first, then regardless of letter case.
TEST(Configuration, PathAsTypedThenInAnyCase) {
  if (kestrel_test::OnWindows())
    GTEST_SKIP() << "names that differ only in letter case are one file on Windows";
  Site site;
  fdtest::WriteFile(site.Path("mine.cfg"), "Outbound small.txt\n");
  fdtest::WriteFile(site.Path("MINE.CFG"), "Outbound capital.txt\n");
  struct Case {
    const char* argument;
    const char* outbound;
  } cases[] = {
      {"/config:mine.cfg", "small.txt"},
      {"/CONFIG:MINE.CFG", "capital.txt"},
      {"-Config=Mine.Cfg", "capital.txt"},  // no exact match: the first in sorted order
  };
  for (const Case& c : cases) {
    const Result r = site.RunWith(c.argument);
    EXPECT_EQ(r.status, 0) << c.argument << r.err;
    EXPECT_TRUE(r.out.ends_with(std::string("Processed 0 systems to ") + c.outbound))
        << c.argument << r.out;
  }
}

// An Outbound line naming the configuration file itself, in another spelling or through a link,
// is refused before anything is written.
TEST(Configuration, RefusesAnOutboundThatIsTheConfigurationFile) {
  Site site;
  // Symbolic links are POSIX ones (Wine makes none).
  std::vector<const char*> outbounds = {"k.cfg"};
  if (!kestrel_test::OnWindows()) {
    fs::create_symlink("K.CFG", site.Path("LINK.CFG"));
    outbounds.push_back("./LINK.CFG");
  }
  for (const char* outbound : outbounds) {
    const std::string config = std::string("Outbound ") + outbound + "\nSystem 2:250/101 east\n";
    fdtest::WriteFile(site.Path("K.CFG"), config);
    const Result r = site.Run();
    EXPECT_EQ(r.status, 1) << outbound;
    EXPECT_EQ(r.err, std::string("Unable to open outbound file: ") + outbound +
                         " is the configuration file\n");
    EXPECT_EQ(ReadText(site.Path("K.CFG")), config) << outbound;
    EXPECT_TRUE(site.Leftovers().empty()) << outbound;
    EXPECT_FALSE(fs::exists(site.Path(".K.CFG.kestrel-new")));
  }
}

// The open failure names the file and the reason after the message of old.
TEST(OpenFailure, NamesTheFileAndTheReason) {
  Site site;
  fdtest::WriteFile(site.Path("nl/USERLIST.FDX"), std::string(16, '\0'));
  site.WriteConfig("System 2:250/101 east\n");
  const Result r = site.Run();
  EXPECT_EQ(r.status, 11);
  EXPECT_TRUE(
      r.out.ends_with("\nError opening nodelist indices.\nNodelist error 27: the "
                      "USERLIST.FDX header is not valid (" +
                      site.Path("nl/") + "USERLIST.FDX)"))
      << r.out;
  EXPECT_EQ(site.Outbound(), kEarlierList);
  EXPECT_TRUE(site.Leftovers().empty());
}

TEST(CommandLine, VersionPrintsTheBannerAndHelpTheUsage) {
  Site site;
  Result r = site.RunWith("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "\nKestrel, Version 1.00 - points of a FrontDoor nodelist as gateway users\n"
            "Made by the Kestrel developers; free to use, copy and change.\n");
  r = site.RunWith("--help");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("\nCommand line arguments:\n"), std::string::npos);
}

// A configuration file that cannot be read to its end fails the run with status 3, naming the
// file and the reason; what was read of it must not stand for the whole, so the earlier list
// stays. (Linux's /proc/self/mem opens as a file and fails its first read.)
TEST(Configuration, AReadErrorFailsTheRunAndKeepsTheEarlierList) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "a directory and /proc are POSIX ones";
  Site site;
  fs::create_directories(site.Path("DIR.CFG"));
  struct Case {
    const char* config;
    std::string err;
  } cases[] = {
      {"DIR.CFG", "Could not open config file: Is a directory\n"},
      {"/proc/self/mem", "Could not read config file /proc/self/mem: Input/output error\n"},
  };
  for (const Case& c : cases) {
    if (std::string(c.config) == "/proc/self/mem" && !fs::exists("/proc/self/mem")) continue;
    const Result r = site.Run(c.config);
    EXPECT_EQ(r.status, 3) << c.config;
    EXPECT_EQ(r.err, c.err) << c.config;
    EXPECT_EQ(r.out.find("Processed"), std::string::npos) << c.config << r.out;
    EXPECT_EQ(site.Outbound(), kEarlierList) << c.config;
    EXPECT_TRUE(site.Leftovers().empty()) << c.config;
  }
}

// A configuration file saved with a byte-order mark keeps its first line.
TEST(Configuration, AByteOrderMarkIsSkipped) {
  Site site;
  fdtest::WriteFile(site.Path("K.CFG"),
                    std::string("\xEF\xBB\xBFOutbound USERS.TXT\r\nSystem 2:250/101 east\r\n"));
  const Result r = site.Run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(site.Outbound(), kPoints101);
}

// Runs kestrel in the site's directory with FD and the given variables set.
Result RunWithVariables(const Site& site, std::map<std::string, std::string> variables) {
  variables["FD"] = site.Path("fd");
  kestrel_test::TempDir io;
  return e2e::RunProgram({KESTREL_BINARY, "/CONFIG:K.CFG"}, site.Path(""), io.path(),
                         std::move(variables));
}

// A TASK that is not a task number is named with the number used instead: task 0, whose lock
// file is FDNODEs.BSY; the run goes on.
TEST(Environment, ATaskThatIsNotATaskNumberGetsANotice) {
  Site site;
  site.WriteConfig("System 2:250/101 east\n");
  for (const char* task : {"70000", "-1", "abc", "3x", " 3", "32768"}) {
    const Result r = RunWithVariables(site, {{"TASK", task}});
    EXPECT_EQ(r.status, 0) << task << r.out;
    EXPECT_NE(r.out.find(std::string("\nTASK=") + task +
                         " is not a task number from 0 to 32767: task 0 is used\n"),
              std::string::npos)
        << task << r.out;
    EXPECT_EQ(site.Outbound(), kPoints101) << task;
    EXPECT_TRUE(site.Leftovers().empty()) << task;
  }
  const Result r = RunWithVariables(site, {{"TASK", "32767"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("TASK="), std::string::npos) << r.out;
}

// A code page the tool does not know is refused before anything is read or written, as
// kestrel-query refuses it.
TEST(Environment, AnUnknownCodePageIsRefused) {
  Site site;
  site.WriteConfig("System 2:250/101 east\n");
  for (const char* codePage : {"1252", "abc", "-850", "65001"}) {
    const Result r = RunWithVariables(site, {{"KESTREL_CODEPAGE", codePage}});
    EXPECT_EQ(r.status, 2) << codePage;
    EXPECT_TRUE(r.out.ends_with(std::string("\nKESTREL_CODEPAGE=") + codePage +
                                " is not 437, 850 or 866"))
        << codePage << r.out;
    EXPECT_EQ(site.Outbound(), kEarlierList) << codePage;
    EXPECT_TRUE(site.Leftovers().empty()) << codePage;
  }
  for (const char* codePage : {"437", "850", "866", ""}) {
    const Result r = RunWithVariables(site, {{"KESTREL_CODEPAGE", codePage}});
    EXPECT_EQ(r.status, 0) << codePage << r.out;
    EXPECT_EQ(site.Outbound(), kPoints101) << codePage;
  }
}

// A sanitizer build's leak check cannot run under ptrace; the runs that strace traces go without
// it (the variable means nothing to other builds).
const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// Every system call on the temporary outbound file made to fail in turn, as strace injects it:
// each run either fails and leaves the earlier list, or succeeds with the new one; none leaves
// the temporary file behind. (Skipped where strace cannot trace.)
TEST(Replacement, AFailedCallOnTheTemporaryFileLeavesNothingBehind) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "strace is a Linux tool";
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not available here";
  }
  Site site;
  site.WriteConfig("System 2:250/101 east\n");
  const std::string temporary = site.Path(kTemporary);
  int failedRuns = 0;
  // Without a temporary file, and with one that a killed run left (taken over, not created: a
  // failure may leave it as it was, but never one of this run's making).
  const char* calls[] = {"openat", "fcntl", "fstat",  "newfstatat", "ftruncate", "fchmod",
                         "fchown", "write", "fsync", "rename",     "unlink",    "close"};
  for (const bool stale : {false, true}) {
    for (const char* call : calls) {
      for (int when = 1; when <= 20; ++when) {
        fdtest::WriteFile(site.Path("USERS.TXT"), kEarlierList);
        if (stale) fdtest::WriteFile(temporary, std::string("left by a killed run"));
        // The file by both names it is used by: the full one, and as the run spells it.
        const std::string strace = "strace -f -qq -o /dev/null -P " + Quote(temporary) +
                                   " -P " + kTemporary + " -e inject=" + call +
                                   ":error=EIO:when=" + std::to_string(when) + " ";
        const std::string command = "cd " + Quote(site.Path("")) + " && " + strace + "env -i " +
                                    kNoLeakCheck + " FD=" +
                                    Quote(site.Path("fd")) + " " + Quote(KESTREL_BINARY) +
                                    " /CONFIG:K.CFG >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        const std::string label =
            std::string(stale ? "stale, " : "") + call + " #" + std::to_string(when);
        if (status != 0) {
          ++failedRuns;
          EXPECT_EQ(site.Outbound(), kEarlierList) << label;
        } else {
          EXPECT_EQ(site.Outbound(), kPoints101) << label;
        }
        const std::vector<std::string> left = site.Leftovers();
        if (stale && status != 0 && left == std::vector<std::string>{kTemporary}) {
          EXPECT_EQ(ReadText(temporary), "left by a killed run") << label;
        } else {
          EXPECT_TRUE(left.empty()) << label;
        }
        fs::remove(temporary);
        if (status == 0) break;  // past the last such call
      }
    }
  }
  EXPECT_GT(failedRuns, 5);
}

// A task lock file that cannot be deleted at the end of the run is named with the reason; the
// run itself went well. The run is held at its configuration while the lock file is made
// undeletable: a directory in its place, or (for a user bound by permissions) a semaphore
// directory made read-only.
TEST(LockNotice, ALockFileThatCannotBeDeletedIsNamed) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "the run is held by a FIFO and a POSIX shell";
  struct Case {
    const char* label;
    const char* change;  // sh, while the run is held
    const char* undo;    // sh, after it
    const char* reason;
  } cases[] = {
      {"a directory in its place", "rm sem/FDNODE0.BSY && mkdir -p sem/FDNODE0.BSY/x; ",
       "rm -r sem/FDNODE0.BSY; ", "Is a directory"},
      {"a read-only directory", "chmod 555 sem; ", "chmod 755 sem; rm -f sem/FDNODE0.BSY; ",
       "Permission denied"},
  };
  for (const Case& c : cases) {
    Site site;
    if (std::string(c.reason) == "Permission denied" && site.Script("mkdir -p p && chmod 555 p && touch p/x 2>/dev/null")) {
      continue;  // permissions do not bind this user (root)
    }
    const std::string script = HoldRun(site, "Outbound USERS.TXT\nSystem 2:250/101 east\n") +
                               c.change + kEndHeldRun + "; ls sem >locks.seen; " + c.undo;
    ASSERT_TRUE(site.Script(script)) << c.label;
    EXPECT_EQ(ReadText(site.Path("held.rc")), "0\n") << c.label;
    EXPECT_EQ(ReadText(site.Path("locks.seen")), "FDNODE0.BSY\n") << c.label;
    const std::string out = e2e::ReadConsoleText(site.Path("held.out"));
    EXPECT_TRUE(out.ends_with("\n\nProcessed 3 systems to USERS.TXT\nTask lock file " +
                              site.Path("sem/") + "FDNODE0.BSY cannot be deleted: " + c.reason))
        << c.label << out;
    EXPECT_EQ(site.Outbound(), kPoints101) << c.label;
  }
}

// A read error at any read of the configuration file, as strace injects it, ends the run with
// status 3 and the earlier list; the file is long enough to take several reads, the last one
// the read that finds its end. (Skipped where strace cannot trace.)
TEST(Configuration, AReadErrorAtAnyReadKeepsTheEarlierList) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "strace is a Linux tool";
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not available here";
  }
  Site site;
  std::string systems;
  for (int i = 0; i < 400; ++i) systems += "System 2:250/101 east\n";  // some 9 KB
  site.WriteConfig(systems);
  int failed = 0;
  for (int when = 1; when <= 10; ++when) {
    const std::string command =
        "cd " + Quote(site.Path("")) + " && strace -f -qq -o /dev/null -P K.CFG -e inject=read:" +
        "error=EIO:when=" + std::to_string(when) + " env -i " + kNoLeakCheck +
        " FD=" + Quote(site.Path("fd")) + " " +
        Quote(KESTREL_BINARY) + " /CONFIG:K.CFG >out 2>err; echo $? >rc";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string status = ReadText(site.Path("rc"));
    if (status == "0\n") break;  // past the last read
    ++failed;
    EXPECT_EQ(status, "3\n") << "read #" << when;
    const std::string err = ReadText(site.Path("err"));  // strace may say a word before
    EXPECT_TRUE(err.ends_with("\nCould not read config file K.CFG: Input/output error\n") ||
                err == "Could not read config file K.CFG: Input/output error\n")
        << "read #" << when << err;
    EXPECT_EQ(site.Outbound(), kEarlierList) << "read #" << when;
    EXPECT_TRUE(site.Leftovers().empty()) << "read #" << when;
  }
  EXPECT_GE(failed, 3);
  EXPECT_EQ(site.Outbound().size(), 400 * kPoints101.size());
}

}  // namespace
