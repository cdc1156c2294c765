// fdcompile's directory against the writer's: the same files, byte for byte, as WriteLargeNodelist
// writes for the systems the compile keeps; and a point list whose FDPOINT.PVT would pass the
// offsets a record reference can hold: the records go to FDNODE.FDA, and kestrel exports the
// points from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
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

// A list of more systems than the compile copies NODELIST.FDX's entries for (it then writes the
// index before it sorts the names): the same files as the writer's all the same.
TEST(Fdcompile, AListOfManySystemsWritesTheFilesTheWriterWrites) {
  const int nets = 200;
  const int nodesPerNet = 900;  // 180,200 systems with the Zone and Host lines
  std::string nodelist = "Zone,1,Z,T,Zed,-,9600\r\n";
  for (int net = 2; net <= nets + 1; ++net) {  // net 1 is the zone's own
    nodelist +=
        "Host," + std::to_string(net) + ",H,T,Hal_" + std::to_string(net % 7) + ",-,9600\r\n";
    for (int node = 1; node <= nodesPerNet; ++node) {
      nodelist += "," + std::to_string(node) + ",S,T,Sysop_" +
                  std::to_string((node * 7919) % 1000) + ",-,9600\r\n";
    }
  }
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.001", nodelist);
  const e2e::RunResult compiled = e2e::RunProgram(
      {FDCOMPILE_BINARY, "--setup-path", "C:\\FD\\", dir / "NODELIST.001", dir / "fd"}, "",
      dir.path(), std::nullopt, {{"KESTREL_CODEPAGE", std::nullopt}});
  ASSERT_EQ(compiled.status, 0) << compiled.err;

  fdtest::LargeNodelist kept;
  kept.codePage = 437;
  kept.rawText = nodelist;
  const std::string_view text = nodelist;
  std::uint16_t net = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\r', at);
    const std::string_view line = text.substr(at, end - at);
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    const auto number = static_cast<std::uint16_t>(
        std::stoi(std::string(line.substr(first + 1, second - first - 1))));
    fdtest::Address address{1, 1, 0, 0};
    if (line.starts_with("Host")) net = number;
    if (!line.starts_with("Zone"))
      address = {1, net, line.starts_with("Host") ? std::uint16_t{0} : number, 0};
    kept.systems.push_back({address, fdtest::Source::Raw, line.substr(second + 1)});
    at = end + 2;
  }
  fdtest::WriteLargeNodelist(dir / "writer", kept);
  for (const char* name : {"NODELIST.FDX", "USERLIST.FDX", "NODELIST.001"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadText(dir / "fd/" + name) == ReadText(dir / "writer/" + name));
  }
  EXPECT_NE(compiled.out.find("Compiled 180201 systems"), std::string::npos) << compiled.out;
}

// A compile that would write a file byte for byte the one in place leaves that file as it is (the
// same file, its time unchanged): a compile of the same list changes no file at all. A list that
// differs anywhere, or is longer or shorter, is copied whole, and the files that stay the same
// (SETUP.FD, the phone table) stay in place.
TEST(Fdcompile, FilesCompiledAlreadyAreLeftInPlace) {
  kestrel_test::TempDir dir;
  std::string list = "Zone,2,Z,T,Zed,-,9600\r\nHost,250,H,T,Hal,-,9600\r\n";
  for (int node = 1; node <= 3000; ++node) {  // more than one piece of the reading
    list += "," + std::to_string(node) + ",S,T,Sysop_" + std::to_string(node) + ",-,9600\r\n";
  }
  const auto identities = [&] {
    std::map<std::string, platform::FileIdentity> files;
    for (const char* name : {"NODELIST.001", "NODELIST.FDX", "USERLIST.FDX", "FDNODE.FDA",
                             "FDNET.PVT", "FDPOINT.PVT", "PHONE.FDX", "PHONE.FDA", "SETUP.FD"}) {
      files[name] = platform::IdentityOf((dir / "fd/" + name).c_str());
      EXPECT_EQ(files[name].error, 0) << name;
    }
    return files;
  };
  const auto compile = [&](const std::string& text, const std::string& from) {
    fdtest::WriteFile(dir / "NODELIST.001", text);
    const e2e::RunResult compiled =
        e2e::RunProgram({FDCOMPILE_BINARY, from, dir / "fd"}, "", dir.path(), std::nullopt);
    EXPECT_EQ(compiled.status, 0) << compiled.err;
    EXPECT_TRUE(ReadText(dir / "fd/NODELIST.001") == text)
        << "a copy of " << text.size() << " bytes";
    return identities();
  };
  const auto first = compile(list, dir / "NODELIST.001");
  EXPECT_EQ(compile(list, dir / "NODELIST.001"), first);

  std::string changed = list;
  changed[list.size() / 2] = 'X';
  for (const std::string& text : {changed, list + ",9999,S,T,New,-,9600\r\n",
                                  list.substr(0, list.size() - 20), list.substr(0, 48)}) {
    SCOPED_TRACE(text.size());
    const auto before = identities();
    const auto after = compile(text, dir / "NODELIST.001");
    EXPECT_NE(after.at("NODELIST.001").file, before.at("NODELIST.001").file);
    for (const char* name : {"SETUP.FD", "PHONE.FDX", "PHONE.FDA", "FDNET.PVT"}) {
      EXPECT_EQ(after.at(name), before.at(name)) << name;
    }
  }
  // The list compiled where it lies, as FrontDoor's own compiler is run: nothing changes.
  const auto inPlace = identities();
  const std::string text = ReadText(dir / "fd/NODELIST.001");
  EXPECT_EQ(compile(text, dir / "fd/NODELIST.001"), inPlace);
}

// The points listed in address order, in the reverse order, under a Boss line with the node's
// own fields (an entry that gives way to the nodelist's), and with the last point listed twice:
// their records are numbered in address order, one for each point kept, in every case.
TEST(Fdcompile, PointListTooLargeForTextOffsetsGoesToTheNodeData) {
  namespace fs = std::filesystem;
  enum class Shape { InOrder, Reversed, BossWithFields, LastTwice };
  for (const Shape shape :
       {Shape::InOrder, Shape::Reversed, Shape::BossWithFields, Shape::LastTwice}) {
    SCOPED_TRACE(static_cast<int>(shape));
    const bool reversed = shape == Shape::Reversed;
    kestrel_test::TempDir dir;
    fdtest::WriteFile(
        dir / "NODELIST.TXT",
        std::string("Zone,2,Z,T,Zone_Sysop,-,9600\r\nHost,250,H,T,Host_Sysop,-,9600\r\n"
                    ",101,N,T,Node_Sysop,-,9600\r\n"));
    // Seventeen points with system names of 1 MiB: more than 16 MiB of text in few lines.
    const int points = 17;
    std::string list = shape == Shape::BossWithFields ? "Boss,2:250/101,N,T,Node_Sysop,-,9600\r\n"
                                                      : "Boss,2:250/101\r\n";
    std::string expected;
    for (int p = 1; p <= points; ++p) {
      const std::string n = std::to_string(reversed ? points + 1 - p : p);
      list += "," + n + "," + std::string(1 << 20, 'S') + ",T,Point_Sysop_" + n + ",-,9600\r\n";
      const std::string mailbox = "point.sysop." + std::to_string(p);
      expected += "USER  " + std::string(20 - mailbox.size(), ' ') + mailbox + "@x  2:250/101." +
                  std::to_string(p) + "  Point Sysop " + std::to_string(p) + "\r\n";
    }
    if (shape == Shape::LastTwice) list += ",17,Again,T,Another_Sysop,-,9600\r\n";
    fdtest::WriteFile(dir / "POINTS.TXT", list);
    const std::string out = dir / "FD";
    const e2e::RunResult compiled = e2e::RunProgram(
        {FDCOMPILE_BINARY, "--points", dir / "POINTS.TXT", dir / "NODELIST.TXT", out}, "",
        dir.path(), std::nullopt);
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    EXPECT_NE(
        compiled.out.find("FDPOINT.PVT would pass 16777216 bytes, the most a record reference "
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
}

}  // namespace
