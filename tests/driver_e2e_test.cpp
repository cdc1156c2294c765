// The kestrel program run as a user runs it: a temporary world with SETUP.FD, a compiled
// nodelist, a configuration file and a chosen environment, and the exit status, the console
// streams and the files it leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kBanner =
    "\nKestrel, Version 1.00 - points of a FrontDoor nodelist as gateway users\n"
    "Made by the Kestrel developers; free to use, copy and change.\n";
const std::string kUsage =
    "\nCommand line arguments:\n\n"
    "  /CONFIG:<Text configuration file>  (Default is KESTREL.CFG)\n"
    "\n\n";
const std::string kNoSetup =
    "\nSETUP.FD must be in the current directory, or pointed to by\nan FD environment variable\n";

using e2e::Quote;
using e2e::ReadText;
using Result = e2e::RunResult;

using Env = std::map<std::string, std::string>;

// A world: FD points at fd/, whose SETUP.FD names sem/ (busy and lock files) and nl/ (the
// nodelist); the configuration file is K.CFG. Every path is a host path unless a test says
// otherwise.
class World {
 public:
  World() {
    fs::create_directories(dir_ / "fd");
    fs::create_directories(dir_ / "sem");
    WriteSetup(dir_ / "fd/", dir_ / "sem/", dir_ / "nl/");
  }

  std::string Path(const std::string& name) const { return dir_ / name; }
  void WriteSetup(const std::string& system, const std::string& semaphore,
                  const std::string& nodelist) {
    fdtest::WriteFile(dir_ / "fd/SETUP.FD", fdtest::EncodeSetup(system, semaphore, nodelist));
  }
  void WriteConfig(const std::string& text) { fdtest::WriteFile(dir_ / "K.CFG", text); }

  // Node 2:250/101 with 3 points, 2:250/102 with 4 and 2:250/103 with 60, each beside its
  // node's own entry.
  void WriteNodelist() {
    fdtest::Nodelist list;
    const std::uint16_t points[][2] = {{101, 3}, {102, 4}, {103, 60}};
    for (const auto& [node, count] : points) {
      for (std::uint16_t point = 0; point <= count; ++point) {
        fdtest::System system;
        system.address = {2, 250, node, point};
        system.sysop = "Sysop_" + std::to_string(node) + "_" + std::to_string(point);
        list.systems.push_back(system);
      }
    }
    fdtest::WriteNodelist(dir_ / "nl", list);
  }

  // Runs the program from the world's directory with exactly the given environment (FD is
  // added unless it is given, empty meaning unset).
  // shellSetup runs in the shell first (a file size limit, say); runs with it are POSIX only.
  Result Run(const std::vector<std::string>& args, Env env = {},
             const std::string& program = KESTREL_BINARY,
             const std::string& shellSetup = "") const {
    if (env.find("FD") == env.end()) env["FD"] = dir_ / "fd";
    if (env["FD"].empty()) env.erase("FD");
    if (shellSetup.empty()) {
      std::vector<std::string> argv = {program};
      argv.insert(argv.end(), args.begin(), args.end());
      return e2e::RunProgram(argv, dir_.path(), io_.path(), env);
    }
    std::string command = shellSetup + "cd " + Quote(dir_.path()) + " && env -i";
    for (const auto& [name, value] : env) command += " " + Quote(name + "=" + value);
    command += " " + Quote(program);
    for (const std::string& arg : args) command += " " + Quote(arg);
    return e2e::RunCaptured(command, io_.path());
  }

  Result RunWithConfig(Env env = {}) const { return Run({"/CONFIG:" + Path("K.CFG")}, env); }

  // Task lock files left in the semaphore directory.
  std::vector<std::string> LockFiles() const {
    std::vector<std::string> locks;
    for (const auto& entry : fs::directory_iterator(dir_ / "sem")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("FDNODE", 0) == 0 || name.rfind("fdnode", 0) == 0) locks.push_back(name);
    }
    return locks;
  }

 private:
  kestrel_test::TempDir dir_;
  kestrel_test::TempDir io_;
};

TEST(KestrelCommandLine, HelpPrintsBannerAndUsage) {
  World world;
  for (const char* help : {"/?", "-HELP", "/h"}) {
    const Result r = world.Run({help});
    EXPECT_EQ(r.status, 2) << help;
    EXPECT_EQ(r.out, kBanner + kUsage) << help;
    EXPECT_EQ(r.err, "") << help;
  }
}

TEST(KestrelCommandLine, UnrecognisedArguments) {
  World world;
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"/configfile:x"}, "/CONFIGFILE:X"},
      {{"CONFIG=X"}, "CONFIG=X"},
      {{"/bad", "/?", "-worse"}, "-WORSE"},  // one message, for the last of them
  };
  for (const Case& c : cases) {
    const Result r = world.Run(c.args);
    EXPECT_EQ(r.status, 2) << c.named;
    EXPECT_EQ(r.out, kBanner + "\nCannot understand argument : " + c.named + "\n" + kUsage);
  }
}

TEST(KestrelCommandLine, AcceptedSwitchesGoOnToTheRun) {
  World world;  // no nodelist: a run that goes on ends at the nodelist open
  for (const char* arg : {"/C:X", "/HELP:X", "/:", "/CONFIG"}) {
    EXPECT_EQ(world.Run({arg}).status, 11) << arg;
  }
}

TEST(KestrelCommandLine, RefusesAConfigurationPathLongerThanItsField) {
  World world;
  const Result r = world.Run({"/CONFIG:/" + std::string(71, 'x')});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("\nConfiguration file path longer than 71 characters : /CONFIG:/" +
                       std::string(71, 'X') + "\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(kUsage), std::string::npos);
}

TEST(KestrelSetup, FailuresEndWithStatus11) {
  World world;
  fs::create_directories(world.Path("empty"));
  struct Case {
    const char* label;
    Env env;
    std::string out;
    std::string errHint;
  } cases[] = {
      {"no FD, none in the current directory", {{"FD", ""}}, kNoSetup, ""},
      {"FD names a directory without it", {{"FD", world.Path("empty")}}, kNoSetup, ""},
      {"FD with an unmapped drive",
       {{"FD", "Q:\\FD"}},
       kNoSetup,
       "Drive Q: is not mapped; set KESTREL_DRIVE_Q to the directory that holds it\n"},
      {"FD too long",
       {{"FD", "/" + std::string(70, 'f')}},
       "\nFD environment variable too long for the path of SETUP.FD (71 characters at most)\n",
       ""},
  };
  for (const Case& c : cases) {
    const Result r = world.RunWithConfig(c.env);
    EXPECT_EQ(r.status, 11) << c.label;
    EXPECT_EQ(r.out, kBanner + c.out) << c.label;
    EXPECT_EQ(r.err, c.errHint) << c.label;
  }
}

TEST(KestrelSetup, RefusesAShortSetupFile) {
  World world;
  fdtest::WriteFile(world.Path("fd/SETUP.FD"),
                    fdtest::EncodeSetup(world.Path("fd/"), "", world.Path("nl/"), 14000));
  const Result r = world.RunWithConfig();
  EXPECT_EQ(r.status, 11);
  EXPECT_EQ(r.out,
            kBanner + "\n" + world.Path("fd") + "\\SETUP.FD is too short: 14000 of 14699 bytes\n");
}

TEST(KestrelSetup, RefusesAPathTooLongOnceExpanded) {
  World world;
  world.WriteSetup(world.Path("fd/"), "", "$[LONG]");
  const Result r = world.RunWithConfig({{"LONG", "/" + std::string(71, 'n')}});
  EXPECT_EQ(r.status, 11);
  EXPECT_EQ(r.out,
            kBanner + "\nThe nodelist path $[LONG] is longer than 71 characters once expanded\n");
}

TEST(KestrelSetup, SetupFileInTheCurrentDirectoryWhenFdIsUnset) {
  World world;
  world.WriteNodelist();
  world.WriteConfig("");
  fs::copy_file(world.Path("fd/SETUP.FD"), world.Path("SETUP.FD"));
  const Result r = world.RunWithConfig({{"FD", ""}});
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(KestrelNodelist, FailedOpenShowsTheBannerAgainAndEndsWith11) {
  World world;  // no nodelist and no configuration file: the nodelist open comes first
  const Result r = world.RunWithConfig();
  EXPECT_EQ(r.status, 11);
  EXPECT_EQ(r.out, kBanner + kBanner + "\nError opening nodelist indices.\nNodelist error 1: " +
                       "NODELIST.FDX cannot be opened (" + world.Path("nl/") +
                       "\\NODELIST.FDX: No such file or directory)");
  EXPECT_TRUE(world.LockFiles().empty());
}

// One hint for each unmapped drive among the nodelist and semaphore paths.
TEST(KestrelNodelist, UnmappedDrivesOfTheNodelistGetAHint) {
  World world;
  const std::string hintN =
      "Drive N: is not mapped; set KESTREL_DRIVE_N to the directory that holds it\n";
  const std::string hintM =
      "Drive M: is not mapped; set KESTREL_DRIVE_M to the directory that holds it\n";
  struct Case {
    std::string semaphore;
    std::string err;
  } cases[] = {
      {world.Path("sem/"), hintN},
      {"N:\\SEM\\", hintN},
      {"M:\\SEM\\", hintN + hintM},
  };
  for (const Case& c : cases) {
    world.WriteSetup(world.Path("fd/"), c.semaphore, "N:\\NL\\");
    const Result r = world.RunWithConfig();
    EXPECT_EQ(r.status, 11) << c.semaphore;
    EXPECT_EQ(r.err, c.err) << c.semaphore;
    EXPECT_TRUE(world.LockFiles().empty()) << c.semaphore;
  }
}

TEST(KestrelRun, FailuresOfTheConfigurationAndOutboundFiles) {
  World world;
  world.WriteNodelist();
  struct Case {
    const char* label;
    std::string config;  // null-free text; "(none)" leaves no configuration file
    int status;
    std::string err;
  } cases[] = {
      {"no configuration file", "(none)", 3,
       "Could not open config file: No such file or directory\n"},
      {"outbound in a missing directory", "Outbound " + world.Path("no/such/U.TXT") + "\n", 1,
       "Unable to open outbound file: No such file or directory\n"},
      {"outbound on an unmapped drive", "Outbound O:\\U.TXT\nSystem 2:250/101 east\n", 1,
       "Unable to open outbound file: No such file or directory\n"
       "Drive O: is not mapped; set KESTREL_DRIVE_O to the directory that holds it\n"},
      {"outbound path longer than its line", "Outbound " + world.Path(std::string(80, 'u')) + "\n",
       1, "Unable to open outbound file: File name too long\n"},
  };
  for (const Case& c : cases) {
    fs::remove(world.Path("K.CFG"));
    if (c.config != "(none)") world.WriteConfig(c.config);
    const Result r = world.RunWithConfig();
    EXPECT_EQ(r.status, c.status) << c.label;
    EXPECT_EQ(r.err, c.err) << c.label;
    EXPECT_EQ(r.out.find("Processed"), std::string::npos) << c.label;
    EXPECT_TRUE(world.LockFiles().empty()) << c.label;
  }
}

// A full device as the outbound file: the run stops with the write error.
TEST(KestrelRun, WriteFailureOfTheOutboundFile) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "Windows has no full device";
  World world;
  world.WriteNodelist();
  world.WriteConfig("Outbound /dev/full\nSystem 2:250/101 east\nSystem 2:250/102 west\n");
  const Result r = world.RunWithConfig();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unable to write outbound file: No space left on device\n");
  EXPECT_EQ(r.out.find("Processed"), std::string::npos);
  EXPECT_TRUE(world.LockFiles().empty());
}

// A file size limit makes the writes of the outbound file fail with EFBIG, whether the signal
// the limit raises is ignored already or not; the small console output stays within the limit.
TEST(KestrelRun, WriteFailureWithinAFileSizeLimit) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "Windows has no file size limit";
  World world;
  world.WriteNodelist();
  world.WriteConfig("Outbound " + world.Path("U.TXT") +
                    "\nSystem 2:250/103 many\nSystem 2:250/101 east\n");
  for (const char* limit : {"trap '' XFSZ; ulimit -f 2; ", "ulimit -f 2; "}) {
    const Result r = world.Run({"/CONFIG:" + world.Path("K.CFG")}, {}, KESTREL_BINARY, limit);
    EXPECT_EQ(r.status, 1) << limit;
    EXPECT_EQ(r.err, "Unable to write outbound file: File too large\n") << limit;
    EXPECT_NE(r.out.find("; subdomain many"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("; subdomain east"), std::string::npos) << r.out;  // stops at once
    EXPECT_EQ(r.out.find("Processed"), std::string::npos) << limit;
    EXPECT_TRUE(world.LockFiles().empty()) << limit;
  }
}

// Lines that reach the file first and a limit met later: the lines wait in the stream's buffer,
// and the failure of their write still ends the run with the write error, not the summary.
TEST(KestrelRun, WriteFailureAfterTheFirstLinesReachedTheFile) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "Windows has no file size limit";
  World world;
  world.WriteNodelist();
  world.WriteConfig("Outbound " + world.Path("U.TXT") +
                    "\nSystem 2:250/101 east\nSystem 2:250/103 many\nSystem 2:250/102 west\n");
  const Result r = world.Run({"/CONFIG:" + world.Path("K.CFG")}, {}, KESTREL_BINARY,
                             "trap '' XFSZ; ulimit -f 2; ");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unable to write outbound file: File too large\n");
  EXPECT_EQ(r.out.find("Processed"), std::string::npos);
  EXPECT_TRUE(world.LockFiles().empty());
}

TEST(KestrelRun, ExportsEverySystemAndPrintsTheSummary) {
  World world;
  world.WriteNodelist();
  const std::string outbound = world.Path("USERS.TXT");
  world.WriteConfig("; users for the mail gateway\r\nSystem 2:250/101 early\r\nOutbound " +
                    outbound + "\r\nSystem 2:250/101 east\r\nOutbound " + world.Path("X.TXT") +
                    "\r\n  System 2:250/102 indented\r\nSystem 2:250/102 west");
  const Result r = world.RunWithConfig();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(kBanner, 0), 0u);
  EXPECT_NE(r.out.find("\nSystem before Outbound, or file could not be opened"), std::string::npos);
  EXPECT_NE(r.out.find("\nOutbound file already declared. New path ignored."), std::string::npos);
  const std::string summary = "\n\nProcessed 7 systems to " + outbound;
  ASSERT_GE(r.out.size(), summary.size());
  EXPECT_EQ(r.out.substr(r.out.size() - summary.size()), summary);
  const std::string users = ReadText(outbound);
  std::size_t lines = 0;
  for (std::size_t at = users.find("USER  "); at != std::string::npos;
       at = users.find("USER  ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 7u);
  EXPECT_FALSE(fs::exists(world.Path("X.TXT")));
  EXPECT_TRUE(world.LockFiles().empty());
}

// A list byte for byte the one in place is left as it is (no write, sync or rename: the same
// inode and modification time) and the run says so; a changed list is put in place.
TEST(KestrelRun, AnUnchangedListLeavesTheFileAsItIs) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "the list is always put in place there";
  World world;
  world.WriteNodelist();
  const std::string outbound = world.Path("USERS.TXT");
  world.WriteConfig("Outbound " + outbound + "\r\nSystem 2:250/101 east");
  ASSERT_EQ(world.RunWithConfig().status, 0);
  const std::string first = ReadText(outbound);
  const fs::file_time_type stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(outbound, stamp);
  struct stat before {};
  ASSERT_EQ(stat(outbound.c_str(), &before), 0);

  const Result again = world.RunWithConfig();
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("\nThe list is the one in " + outbound +
                           " already: the file was left as it was\n\nProcessed 3 systems to " +
                           outbound),
            std::string::npos)
      << again.out;
  struct stat after {};
  ASSERT_EQ(stat(outbound.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::last_write_time(outbound), stamp);
  EXPECT_EQ(ReadText(outbound), first);
  EXPECT_FALSE(fs::exists(world.Path(".USERS.TXT.kestrel-new")));

  world.WriteConfig("Outbound " + outbound + "\r\nSystem 2:250/102 west");
  const Result changed = world.RunWithConfig();
  EXPECT_EQ(changed.status, 0);
  EXPECT_EQ(changed.out.find("already: the file was left as it was"), std::string::npos);
  EXPECT_NE(ReadText(outbound), first);
}

TEST(KestrelRun, EmptyConfigurationPrintsACountOfNothing) {
  World world;
  world.WriteNodelist();
  world.WriteConfig("");
  const Result r = world.RunWithConfig();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "\nNo Outbound line in the configuration file: nothing was written" +
                       "\n\nProcessed 0 systems to ");
}

TEST(KestrelRun, DosPathsThroughMappedDrives) {
  World world;
  world.WriteNodelist();
  world.WriteSetup("C:\\FD\\", "$[SYSPATH]..\\SEM\\", "C:\\NL\\");
  world.WriteConfig("Outbound C:\\users.txt\nSystem 2:250/102 west\n");
  const Result r =
      world.Run({"/config:c:\\k.cfg"}, {{"FD", "C:\\FD"}, {"KESTREL_DRIVE_C", world.Path("")}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\n\nProcessed 4 systems to C:\\users.txt"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(world.Path("users.txt")));
  EXPECT_TRUE(world.LockFiles().empty());
}

TEST(KestrelRun, DefaultConfigurationBesideTheProgram) {
  World world;
  world.WriteNodelist();
  fs::create_directories(world.Path("bin"));
  // A link on POSIX systems: the program path as started names the directory, not the target's.
  const std::string program =
      world.Path(kestrel_test::OnWindows() ? "bin/kestrel.exe" : "bin/kestrel");
  if (kestrel_test::OnWindows())
    fs::copy_file(KESTREL_BINARY, program);
  else
    fs::create_symlink(KESTREL_BINARY, program);
  fdtest::WriteFile(world.Path("bin/KESTREL.CFG"),
                    "Outbound " + world.Path("U.TXT") + "\nSystem 2:250/101 east\n");
  const Result r = world.Run({}, {}, program);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n\nProcessed 3 systems to "), std::string::npos) << r.out;
}

// The task lock file exists while the configuration file is read: a feed as the configuration
// file (a FIFO, or a named pipe on Windows) holds the program there while the test looks at the
// semaphore directory.
TEST(KestrelRun, TaskNumberNamesTheLockFileWhileTheRunLasts) {
  World world;
  world.WriteNodelist();
  struct Case {
    const char* task;  // null: TASK not set
    const char* lockFile;
  } cases[] = {{nullptr, "FDNODE0.BSY"},
               {"7", "FDNODE0.7"},
               {"32767", "FDNODE0.32767"},
               {" 12xyz", "FDNODE0.BSY"},
               {"65543", "FDNODE0.BSY"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task ? c.task : "unset");
    kestrel_test::Feed feed(world.Path(""));
    kestrel_test::ChildOptions options;
    options.workingDirectory = world.Path("");
    options.environment = Env{{"FD", world.Path("fd")}};
    if (c.task != nullptr) (*options.environment)["TASK"] = c.task;
    kestrel_test::ChildProcess run({KESTREL_BINARY, "/CONFIG:" + feed.path()}, options);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(feed.Connect()) << "the run never opened its configuration";
    std::vector<std::string> seen;
    for (const auto& entry : fs::directory_iterator(world.Path("sem")))
      seen.push_back(entry.path().filename().string());
    feed.Close();
    EXPECT_EQ(seen, std::vector<std::string>{c.lockFile});
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(world.LockFiles().empty());
  }
}

// A console that goes away while the nodelist is open (kestrel | head) still ends the run through
// the exit routine, so the task lock file goes. The run is held at its configuration FIFO while
// the only reader of its standard output closes; the failing outbound open then flushes the
// console into the closed pipe.
TEST(KestrelRun, ClosedConsoleLeavesNoLockFile) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "the run is held by a FIFO and a POSIX shell";
  World world;
  world.WriteNodelist();
  const std::string config = world.Path("FIFO.CFG");
  const std::string console = world.Path("CONSOLE.FIFO");
  const std::string script =
      "mkfifo " + Quote(config) + " " + Quote(console) + " || exit 1; exec 5<>" + Quote(console) +
      "; (exec 5<&-; env -i FD=" + Quote(world.Path("fd")) + " " + Quote(KESTREL_BINARY) +
      " /CONFIG:" + Quote(config) + " >" + Quote(console) + " 2>/dev/null; echo $? >" +
      Quote(world.Path("rc")) + "; exec 4<>" + Quote(config) + ") & exec 3>" + Quote(config) +
      "; exec 5<&-; echo " + Quote("Outbound " + world.Path("no/such/U.TXT")) +
      " >&3; exec 3>&-; wait";
  ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0);
  EXPECT_EQ(ReadText(world.Path("rc")), "1\n");
  EXPECT_TRUE(world.LockFiles().empty());
}

// While one run writes its outbound file, the path keeps the old file whole: a second run reads
// it as its SETUP.FD and goes on. The first run is held at its configuration FIFO after the
// Outbound line, once its temporary file exists; when it ends, the file holds its list.
TEST(KestrelRun, AnOutboundFileBeingWrittenStaysWholeForAReader) {
  if (kestrel_test::OnWindows()) GTEST_SKIP() << "the run is held by a FIFO and a POSIX shell";
  World world;
  world.WriteNodelist();
  world.WriteConfig("");
  fs::create_directories(world.Path("other"));
  const std::string shared = world.Path("other/SETUP.FD");
  fdtest::WriteFile(shared, fdtest::EncodeSetup(world.Path("fd/"), "", world.Path("nl/")));
  const std::string fifo = world.Path("FIFO.CFG");
  const std::string script =
      "mkfifo " + Quote(fifo) + " || exit 1; (env -i FD=" + Quote(world.Path("fd")) + " " +
      Quote(KESTREL_BINARY) + " /CONFIG:" + Quote(fifo) + " >/dev/null 2>&1; echo $? >" +
      Quote(world.Path("rc1")) + "; exec 4<>" + Quote(fifo) + ") & exec 3>" + Quote(fifo) +
      "; echo " + Quote("Outbound " + shared) + " >&3; echo " + Quote("System 2:250/101 east") +
      " >&3; i=0; while [ ! -e " + Quote(world.Path("other/.SETUP.FD.kestrel-new")) +
      " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; env -i FD=" +
      Quote(world.Path("other")) + " " + Quote(KESTREL_BINARY) +
      " /CONFIG:" + Quote(world.Path("K.CFG")) + " >" + Quote(world.Path("out2")) +
      " 2>&1; echo $? >" + Quote(world.Path("rc2")) + "; exec 3>&-; wait";
  ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0);
  EXPECT_EQ(ReadText(world.Path("rc2")), "0\n") << ReadText(world.Path("out2"));
  EXPECT_EQ(ReadText(world.Path("rc1")), "0\n");
  EXPECT_EQ(ReadText(shared).substr(0, 4), "USER");
  EXPECT_FALSE(fs::exists(world.Path("other/.SETUP.FD.kestrel-new")));
  EXPECT_TRUE(world.LockFiles().empty());
}

}  // namespace
