// fdcompile's directory against the writer's: the same files, byte for byte, as WriteLargeNodelist
// writes for the systems the compile keeps; and a point list whose FDPOINT.PVT would pass the
// offsets a record reference can hold: the records go to FDNODE.FDA, and kestrel exports the
// points from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "test_support/files.h"
#include "tests/e2e_support.h"
#include "writer/nodelist_writer.h"

namespace {

using e2e::ReadText;

// The fields of the line of text that begins with head: the line from its third field on.
std::string_view FieldsOf(const std::string& text, const std::string& head) {
  const std::size_t line = text.find("\n" + head) + 1;
  const std::size_t fields = text.find(',', text.find(',', line) + 1) + 1;
  return std::string_view(text).substr(fields, text.find('\r', fields) - fields);
}

// Lists out of address order, a point in the nodelist, a duplicate in each list, a Boss line's
// own entry kept and one given way, and one sysop name twice (its keys tie, ordered by address).
TEST(Fdcompile, WritesTheFilesTheWriterWritesForTheSystemsItKeeps) {
  const std::string nodelist =
      ";A header\r\n"
      "Zone,2,Z2,T,Zed_Two,-,9600\r\n"
      ",5,N5,T,Ned_Five,-,9600\r\n"
      "Point,1,P1,T,Pia,-,9600\r\n"
      "Zone,1,Z1,T,Zed_One,-,9600\r\n"
      "Host,100,H,T,Hal,-,9600,CM\r\n"
      ",3,N3,T,alice_smith,-,9600\r\n"
      ",2,N2,T,Bob,-,9600\r\n"
      ",3,Dup,T,Dan,-,9600\r\n\x1a";
  const std::string points =
      ";S points\r\n"
      "Boss,1:100/2\r\n"
      ",1,PA,T,Zoe,-,9600\r\n"
      "Boss,1:100/7,N7,T,Own_Seven,-,9600\r\n"
      ",2,PB,T,alice_smith,-,9600\r\n"
      "Boss,2:2/5,N5,T,Ned_Five,-,9600\r\n"
      ",1,PC,T,Pete,-,9600\r\n";
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.001", nodelist);
  fdtest::WriteFile(dir / "POINTS.TXT", points);
  const e2e::RunResult compiled =
      e2e::RunProgram({FDCOMPILE_BINARY, "--setup-path", "C:\\FD\\", "--points", dir / "POINTS.TXT",
                       dir / "NODELIST.001", dir / "fd"},
                      "", dir.path(), std::nullopt, {{"KESTREL_CODEPAGE", std::nullopt}});
  ASSERT_EQ(compiled.status, 0) << compiled.err;

  using fdtest::Source;
  fdtest::LargeNodelist kept;
  kept.codePage = 437;
  kept.rawText = nodelist;
  kept.pointPvtText = points;
  kept.systems = {
      {{1, 1, 0, 0}, Source::Raw, FieldsOf(nodelist, "Zone,1,")},
      {{1, 100, 0, 0}, Source::Raw, FieldsOf(nodelist, "Host,100,")},
      {{1, 100, 2, 0}, Source::Raw, FieldsOf(nodelist, ",2,N2")},
      {{1, 100, 2, 1}, Source::PointPvt, FieldsOf(points, ",1,PA")},
      {{1, 100, 3, 0}, Source::Raw, FieldsOf(nodelist, ",3,N3")},
      {{1, 100, 7, 0}, Source::PointPvt, FieldsOf(points, "Boss,1:100/7,")},
      {{1, 100, 7, 2}, Source::PointPvt, FieldsOf(points, ",2,PB")},
      {{2, 2, 0, 0}, Source::Raw, FieldsOf(nodelist, "Zone,2,")},
      {{2, 2, 5, 0}, Source::Raw, FieldsOf(nodelist, ",5,N5")},
      {{2, 2, 5, 1}, Source::Raw, FieldsOf(nodelist, "Point,1,")},
  };
  fdtest::WriteLargeNodelist(dir / "writer", kept);
  fdtest::WriteFile(dir / "writer/SETUP.FD",
                    fdtest::EncodeSetup("C:\\FD\\", "C:\\FD\\", "C:\\FD\\"));
  for (const char* name : {"NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX", "PHONE.FDA", "FDNODE.FDA",
                           "NODELIST.001", "FDNET.PVT", "FDPOINT.PVT", "SETUP.FD"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadText(dir / "fd/" + name), ReadText(dir / "writer/" + name));
  }
  EXPECT_NE(compiled.out.find("Compiled 10 systems"), std::string::npos) << compiled.out;
}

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
