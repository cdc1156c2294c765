// fdcompile on a point list whose FDPOINT.PVT would pass the offsets a record reference can hold:
// the records go to FDNODE.FDA, and kestrel exports the points from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/files.h"
#include "writer/nodelist_writer.h"
#include "tests/e2e_support.h"

namespace {

using e2e::ReadText;

TEST(Fdcompile, PointListTooLargeForTextOffsetsGoesToTheNodeData) {
  namespace fs = std::filesystem;
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT",
                    std::string("Zone,2,Z,T,Zone_Sysop,-,9600\r\nHost,250,H,T,Host_Sysop,-,9600\r\n"
                                ",101,N,T,Node_Sysop,-,9600\r\n"));
  // Seventeen points with system names of 1 MiB: more than 16 MiB of text in few lines.
  const int points = 17;
  std::string list = "Boss,2:250/101\r\n";
  std::string expected;
  for (int p = 1; p <= points; ++p) {
    const std::string n = std::to_string(p);
    list += "," + n + "," + std::string(1 << 20, 'S') + ",T,Point_Sysop_" + n + ",-,9600\r\n";
    const std::string mailbox = "point.sysop." + n;
    expected += "USER  " + std::string(20 - mailbox.size(), ' ') + mailbox + "@x  2:250/101." + n +
                "  Point Sysop " + n + "\r\n";
  }
  fdtest::WriteFile(dir / "POINTS.TXT", list);
  const std::string out = dir / "FD";
  const e2e::RunResult compiled =
      e2e::RunProgram({FDCOMPILE_BINARY, "--points", dir / "POINTS.TXT", dir / "NODELIST.TXT", out},
                      "", dir.path(), std::nullopt);
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_NE(compiled.out.find("FDPOINT.PVT would pass 16777216 bytes, the most a record reference "
                              "can address: its 17 records go to FDNODE.FDA"),
            std::string::npos)
      << compiled.out;
  EXPECT_EQ(fs::file_size(out + "/FDPOINT.PVT"), 0u);
  EXPECT_EQ(fs::file_size(out + "/FDNODE.FDA"), std::uintmax_t{points} * 178);

  fdtest::WriteFile(dir / "K.CFG", std::string("Outbound USERS.TXT\r\nSystem 2:250/101 x\r\n"));
  const e2e::RunResult run = e2e::RunProgram({KESTREL_BINARY, "/CONFIG:K.CFG"}, dir.path(),
                                             dir.path(), std::nullopt, {{"FD", out}});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadText(dir / "USERS.TXT"), expected);
}

}  // namespace
