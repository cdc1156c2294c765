// A run reads one nodelist. kestrel takes the identity of every nodelist file at the open and
// checks it before it puts the new list in place: a file renamed over, rewritten, deleted or made
// meanwhile (fdcompile among them) ends the run with status 11 and the earlier list kept. While
// FDNC.NOW or a freeze file stands, both programs wait a few seconds and then open nothing; and
// fdcompile puts its files in place under FDNC.NOW, which it deletes last. The run is held after
// its open by a FIFO as its configuration file; the changes are made by the test (POSIX renames
// over open files, which Windows refuses).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kEarlierList = "USER          kept.earlier@east  2:250/101.9  Kept Earlier\r\n";
const std::string kPublished =
    "Zone,2,Z,T,Zone_Sysop,-,9600\r\nHost,250,H,T,Host_Sysop,-,9600\r\n"
    ",101,N,T,Node_Sysop,-,9600\r\n";

fdtest::Nodelist Points(const std::string& sysopPrefix) {
  fdtest::Nodelist list;
  list.systems.push_back({.address = {2, 250, 101, 0}, .sysop = "Node_Sysop"});
  for (std::uint16_t p = 1; p <= 3; ++p) {
    list.systems.push_back({.address = {2, 250, 101, p},
                            .source = fdtest::Source::PointPvt,
                            .sysop = sysopPrefix + std::to_string(p)});
  }
  list.omit = {"FDNET.PVT"};
  return list;
}

// SETUP.FD names sem/ for the lock files and nl/ for the nodelist (points in FDPOINT.PVT, no
// FDNET.PVT); USERS.TXT holds the earlier list.
class Site {
 public:
  Site() {
    fs::create_directories(dir_ / "sem");
    fs::create_directories(dir_ / "nl2");
    fdtest::WriteFile(dir_ / "SETUP.FD",
                      fdtest::EncodeSetup(dir_.path() + "/", dir_ / "sem/", dir_ / "nl/"));
    fdtest::WriteNodelist(dir_ / "nl", Points("Point_"));
    fdtest::WriteFile(dir_ / "USERS.TXT", kEarlierList);
  }

  std::string Path(const std::string& name) const { return dir_ / name; }

  kestrel_test::ChildOptions Options() const {
    kestrel_test::ChildOptions options;
    options.workingDirectory = dir_.path();
    options.environment = std::map<std::string, std::string>{{"FD", dir_.path()}};
    options.outputFile = capture_ / "out";
    options.errorFile = capture_ / "err";
    return options;
  }

  // Runs kestrel on a FIFO as its configuration: change is made once the run has opened the
  // nodelist and read its System line, before it reaches the end of its configuration.
  int RunChangedBy(const std::function<void(Site&)>& change) {
    kestrel_test::Feed feed(dir_.path());
    int status = -1;
    {
      kestrel_test::ChildProcess run({KESTREL_BINARY, "/CONFIG:" + feed.path()}, Options());
      if (!run.started() || !feed.Connect()) return -1;
      feed.Write("Outbound " + Path("USERS.TXT") + "\nSystem 2:250/101 east\n");
      change(*this);
      feed.Close();
      status = run.Wait();
    }
    out = e2e::ReadText(capture_ / "out") + e2e::ReadText(capture_ / "err");
    return status;
  }

  e2e::RunResult Query(const std::vector<std::string>& command) const {
    std::vector<std::string> argv = {KESTREL_QUERY_BINARY};
    argv.insert(argv.end(), command.begin(), command.end());
    return e2e::RunProgram(argv, dir_.path(), capture_.path(), *Options().environment);
  }

  // What a run may leave: temporary outbound files, task lock files, fdcompile's busy file and
  // staging directories.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const char* dir : {"", "sem", "nl"}) {
      for (const auto& entry : fs::directory_iterator(dir_ / dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find("kestrel-new") != std::string::npos || name.rfind("FDNODE", 0) == 0 ||
            name == "FDNC.NOW" || name.rfind(".fdcompile", 0) == 0) {
          if (name != "FDNODE.FDA") names.push_back(name);
        }
      }
    }
    return names;
  }

  std::string out;

 private:
  kestrel_test::TempDir dir_;
  kestrel_test::TempDir capture_;
};

void Rewrite(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr) << path;
  std::fseek(file, 0, SEEK_END);
  std::fputc('\n', file);
  std::fclose(file);
}

TEST(OneNodelist, AFileChangedBetweenTheOpenAndTheCommitKeepsTheEarlierList) {
  struct Case {
    const char* name;
    std::function<void(Site&)> change;
    const char* changed;  // the file the message names; null: no change
  } cases[] = {
      {"nothing changes", [](Site&) {}, nullptr},
      {"an index renamed over",
       [](Site& site) {
         fdtest::WriteNodelist(site.Path("nl2"), Points("Other_"));
         fs::rename(site.Path("nl2/NODELIST.FDX"), site.Path("nl/NODELIST.FDX"));
       },
       "nl/NODELIST.FDX"},
      {"a data file rewritten in place",
       [](Site& site) { Rewrite(site.Path("nl/FDPOINT.PVT")); }, "nl/FDPOINT.PVT"},
      {"a data file deleted", [](Site& site) { fs::remove(site.Path("nl/USERLIST.FDX")); },
       "nl/USERLIST.FDX"},
      {"a missing data file made",
       [](Site& site) { fdtest::WriteFile(site.Path("nl/FDNET.PVT"), std::string("x\r\n")); },
       "nl/FDNET.PVT"},
      {"fdcompile beside the run",
       [](Site& site) {
         fdtest::WriteFile(site.Path("NODELIST.TXT"), kPublished);
         const e2e::RunResult compiled = e2e::RunProgram(
             {FDCOMPILE_BINARY, site.Path("NODELIST.TXT"), site.Path("nl")}, site.Path(""),
             site.Path("nl2"), std::nullopt);
         EXPECT_EQ(compiled.status, 0) << compiled.err;
       },
       "nl/NODELIST.FDX"},
  };
  for (const Case& c : cases) {
    Site site;
    const int status = site.RunChangedBy(c.change);
    EXPECT_TRUE(site.Leftovers().empty()) << c.name << ": " << site.Leftovers().front();
    if (c.changed == nullptr) {
      EXPECT_EQ(status, 0) << c.name << "\n" << site.out;
      EXPECT_NE(e2e::ReadText(site.Path("USERS.TXT")).find("point.3@east"), std::string::npos);
      continue;
    }
    EXPECT_EQ(status, 11) << c.name << "\n" << site.out;
    const std::string message = "\nThe nodelist changed during the run: " +
                                site.Path(c.changed) + " is not the file that was opened" +
                                "\nExport stopped; the outbound file is left as it was";
    EXPECT_NE(site.out.find(message), std::string::npos) << c.name << "\n" << site.out;
    EXPECT_EQ(site.out.find("Processed"), std::string::npos) << c.name << "\n" << site.out;
    EXPECT_EQ(e2e::ReadText(site.Path("USERS.TXT")), kEarlierList) << c.name;
  }
}

// A busy or freeze file that stands for the whole wait: nothing is opened (no lock file is
// made), the earlier list stays, status 11.
TEST(OneNodelist, NeitherProgramOpensTheNodelistWhileItIsBeingCompiled) {
  struct Case {
    const char* busy;
    bool query;
  } cases[] = {{"FDNC.NOW", false}, {"FDNLFREZ.ALL", true}};
  for (const Case& c : cases) {
    Site site;
    fdtest::WriteFile(site.Path("sem/") + c.busy, std::string());
    fdtest::WriteFile(site.Path("K.CFG"), "Outbound USERS.TXT\nSystem 2:250/101 east\n");
    const auto started = std::chrono::steady_clock::now();
    const e2e::RunResult r =
        c.query ? site.Query({"points", "2:250/101"})
                : e2e::RunProgram({KESTREL_BINARY, "/CONFIG:K.CFG"}, site.Path(""),
                                  site.Path("nl2"), *site.Options().environment);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.status, 11) << c.busy << r.out << r.err;
    EXPECT_GE(waited, std::chrono::seconds(5)) << c.busy;
    const std::string what = c.query ? "frozen" : "being compiled";
    EXPECT_NE((r.out + r.err).find("The nodelist is " + what + ": " + site.Path("sem/") + c.busy +
                                   " still stands after 5 seconds, so it was not opened"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(e2e::ReadText(site.Path("USERS.TXT")), kEarlierList);
    EXPECT_TRUE(fs::is_empty(site.Path("sem")) ||
                fs::directory_iterator(site.Path("sem"))->path().filename() == c.busy);
  }
}

// A busy file that goes during the wait: the run then goes on.
TEST(OneNodelist, AReaderGoesOnOnceTheCompileHasEnded) {
  Site site;
  fdtest::WriteFile(site.Path("sem/FDNC.NOW"), std::string());
  std::thread done([&site] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    fs::remove(site.Path("sem/FDNC.NOW"));
  });
  const e2e::RunResult r = site.Query({"points", "2:250/101"});
  done.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2:250/101.3"), std::string::npos) << r.out;
}

// fdcompile puts its files in place under FDNC.NOW and deletes it last; one that stands already
// (another compile, or one left behind) is waited for and then refused with nothing changed.
TEST(OneNodelist, FdcompileWaitsForAnotherCompilesBusyFile) {
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT", kPublished);
  const std::string out = dir / "FD";
  const e2e::RunResult first =
      e2e::RunProgram({FDCOMPILE_BINARY, dir / "NODELIST.TXT", out}, "", dir.path(), std::nullopt);
  ASSERT_EQ(first.status, 0) << first.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FDNET.PVT", "FDNODE.FDA", "FDPOINT.PVT",
                                             "NODELIST.001", "NODELIST.FDX", "PHONE.FDA",
                                             "PHONE.FDX", "SETUP.FD", "USERLIST.FDX"}));
  const std::vector<std::uint8_t> index = kestrel_test::ReadFile(out + "/NODELIST.FDX");

  fdtest::WriteFile(out + "/FDNC.NOW", std::string());
  fdtest::WriteFile(dir / "NODELIST.TXT", kPublished + ",102,M,T,Other_Sysop,-,9600\r\n");
  const e2e::RunResult second =
      e2e::RunProgram({FDCOMPILE_BINARY, dir / "NODELIST.TXT", out}, "", dir.path(), std::nullopt);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find(out + "/FDNC.NOW still stands after 5 seconds: another compile is "
                                  "writing this directory (delete the file if none is); nothing "
                                  "was changed"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(kestrel_test::ReadFile(out + "/NODELIST.FDX"), index);
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_NE(entry.path().filename().string().rfind(".fdcompile", 0), 0u) << entry.path();
  }
}

}  // namespace
