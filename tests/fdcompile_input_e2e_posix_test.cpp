// fdcompile reads its inputs from pipes as from files, and names the system's reason when a file
// cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

using e2e::Quote;

// Three systems come from these lines: 2:2/0 from the Zone, 2:250/0 from the Host, and 2:250/101.
// The point in kPoints makes the four that the compile must report.
const std::string kNodelist =
    "Zone,2,Z,T,Zone_Sysop,-,9600\r\nHost,250,H,T,Host_Sysop,-,9600\r\n"
    ",101,N,T,Node_Sysop,-,9600\r\n";
const std::string kPoints = "Boss,2:250/101\r\n,1,P,T,Point_Sysop,-,9600\r\n";

TEST(FdcompileInput, PipesGiveTheSameDirectoryAsFiles) {
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT", kNodelist);
  fdtest::WriteFile(dir / "POINTS.TXT", kPoints);
  const std::string fdcompile = Quote(FDCOMPILE_BINARY);
  const std::string nodelist = Quote(dir / "NODELIST.TXT"), points = Quote(dir / "POINTS.TXT");
  // Both runs name --extension 001, so the raw nodelist is NODELIST.001 in A and in B and can be
  // compared under one name.
  const e2e::RunResult files = e2e::RunCaptured(
      fdcompile + " --extension 001 --points " + points + " " + nodelist + " " + Quote(dir / "A"),
      dir.path());
  ASSERT_EQ(files.status, 0) << files.err;
  // The nodelist from standard input, the point list through a pipe on another descriptor.
  const e2e::RunResult pipes = e2e::RunCaptured(
      "{ cat " + points + " | { cat " + nodelist + " | " + fdcompile +
          " --extension 001 --points /dev/fd/3 /dev/stdin " + Quote(dir / "B") +
          "; } 3<&0; }",
      dir.path());
  // The group's 3<&0 copied the point list's pipe to descriptor 3 before the inner pipe took over
  // standard input, so each list has a descriptor of its own.
  ASSERT_EQ(pipes.status, 0) << pipes.err;
  EXPECT_NE(pipes.out.find("Compiled 4 systems into"), std::string::npos) << pipes.out;
  for (const char* file : {"NODELIST.FDX", "USERLIST.FDX", "FDPOINT.PVT", "NODELIST.001"}) {
    EXPECT_EQ(kestrel_test::ReadFile(dir / (std::string("B/") + file)),
              kestrel_test::ReadFile(dir / (std::string("A/") + file)))
        << file;
  }
}

TEST(FdcompileInput, AnUnreadableFileNamesTheSystemsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT", kNodelist);
  // The file exists and only its mode is cleared, so the open fails for lack of permission and not
  // for a missing file.
  ASSERT_EQ(chmod((dir / "NODELIST.TXT").c_str(), 0), 0);
  // The list is named relative to the working directory, so the message holds no temporary path
  // and can be compared whole.
  const e2e::RunResult r = e2e::RunProgram({FDCOMPILE_BINARY, "NODELIST.TXT", "OUT"}, dir.path(),
                                           dir.path(), std::nullopt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fdcompile: NODELIST.TXT: cannot be read: Permission denied\n");
}

}  // namespace
