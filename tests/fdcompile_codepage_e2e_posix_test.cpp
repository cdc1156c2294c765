// fdcompile's code pages: a UTF-8 list converted into the nodelist's code page, a character that
// code page lacks refused with its line, and the name index upper-cased by the code page given.
// The names are typed to kestrel-query as UTF-8 arguments, which only a POSIX system passes as
// they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/files.h"
#include "tests/fdcompile_run.h"

namespace {

using fdctest::Compile;
using fdctest::Query;

const std::string kZone = "Zone,2,Zone_Gate,Town,Zed_Coord,-Unpublished-,9600,CM\r\n";

TEST(FdcompileCodePages, Utf8ListConvertedIntoTheCodePage) {
  kestrel_test::TempDir dir;
  // With a byte-order mark, as some editors write UTF-8.
  fdtest::WriteFile(
      dir / "NODELIST.TXT",
      "\xEF\xBB\xBF" + kZone + ",1,M\xC3\xBChle,K\xC3\xB6ln,Hans_M\xC3\xBCller,-,9600\r\n");
  fdtest::WriteFile(dir / "POINTS.TXT",
                    std::string("Boss,2:2/1\r\n,1,Ecke,K\xC3\xB6ln,J\xC3\xBCrgen_Sch\xC3\xA4"
                                "fer,-,9600\r\n\x1a"));
  const e2e::RunResult run =
      Compile(dir, {"--utf8", "--points", "POINTS.TXT", "NODELIST.TXT", "fd"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The raw nodelist and FDPOINT.PVT hold the lists in code page 437, line ends and mark kept.
  EXPECT_EQ(e2e::ReadText(dir / "fd/NODELIST.001"),
            kZone + ",1,M\x81hle,K\x94ln,Hans_M\x81ller,-,9600\r\n");
  EXPECT_EQ(e2e::ReadText(dir / "fd/FDPOINT.PVT"),
            "Boss,2:2/1\r\n,1,Ecke,K\x94ln,J\x81rgen_Sch\x84"
            "fer,-,9600\r\n\x1a");

  for (const char* name : {"Hans M\xC3\xBCller", "HANS M\xC3\x9CLLER",
                           "J\xC3\xBCrgen Sch\xC3\xA4"
                           "fer"}) {
    SCOPED_TRACE(name);
    const fdctest::Answer answer = Query(dir, dir / "fd", {"sysop", name});
    ASSERT_EQ(answer.status, 0) << answer.err;
    ASSERT_EQ(answer.lines.size(), 1u);
    EXPECT_EQ(answer.lines[0].at("location"), "K\xC3\xB6ln");
  }
}

TEST(FdcompileCodePages, ACharacterTheCodePageLacksIsRefusedWithItsLine) {
  kestrel_test::TempDir dir;
  // A Polish L with stroke: in neither 437 nor 850; and a line that is not UTF-8 at all.
  fdtest::WriteFile(dir / "NODELIST.TXT", kZone + ",1,Dom,Lodz,\xC5\x81ukasz_Nowak,-,9600\r\n");
  fdtest::WriteFile(dir / "LATIN1.TXT", kZone + kZone + ",1,Dom,K\xF6ln,Hans,-,9600\r\n");
  struct Case {
    const char* file;
    const char* codePage;
    const char* err;
  };
  for (const Case& c :
       {Case{"NODELIST.TXT", "437",
             "fdcompile: NODELIST.TXT:2: holds a character that code page 437 does not have (or is "
             "not UTF-8)\n"},
        Case{"NODELIST.TXT", "850",
             "fdcompile: NODELIST.TXT:2: holds a character that code page 850 does not have (or is "
             "not UTF-8)\n"},
        Case{"LATIN1.TXT", "437",
             "fdcompile: LATIN1.TXT:3: holds a character that code page 437 does not have (or is "
             "not UTF-8)\n"}}) {
    SCOPED_TRACE(std::string(c.file) + " " + c.codePage);
    const e2e::RunResult run = Compile(dir, {"--utf8", "--codepage", c.codePage, c.file, "fd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(dir / "fd"));
  }
  // The point list is read while the nodelist is: when both fail, the nodelist's failure is told,
  // and the point list's when only it fails.
  fdtest::WriteFile(dir / "GOOD.TXT", kZone + ",1,Dom,Lodz,Nowak,-,9600\r\n");
  fdtest::WriteFile(dir / "POINTS.TXT",
                    "Boss,2:2/1\r\n,1,Ecke,Lodz,\xC5\x81ukasz_Nowak,-,9600\r\n");
  for (const Case& c :
       {Case{"NODELIST.TXT", "437",
             "fdcompile: NODELIST.TXT:2: holds a character that code page 437 does not have (or is "
             "not UTF-8)\n"},
        Case{"GOOD.TXT", "437",
             "fdcompile: POINTS.TXT:2: holds a character that code page 437 does not have (or is "
             "not UTF-8)\n"}}) {
    SCOPED_TRACE(std::string("with points, ") + c.file);
    const e2e::RunResult run =
        Compile(dir, {"--utf8", "--codepage", c.codePage, "--points", "POINTS.TXT", c.file, "fd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(dir / "fd"));
  }
}

// The name index of an 850 list is upper-cased as 850 upper-cases: the i with acute accent has
// its capital there (0xD6) but not in 437, so a key made by 437 would not be found under 850.
TEST(FdcompileCodePages, NameKeysFollowTheCodePageGiven) {
  kestrel_test::TempDir dir;
  fdtest::WriteFile(dir / "NODELIST.TXT", kZone + ",1,Casa,Madrid,Joaqu\xC3\xADn_Ruiz,-,9600\r\n");
  ASSERT_EQ(Compile(dir, {"--utf8", "--codepage", "850", "NODELIST.TXT", "fd"}).status, 0);
  EXPECT_NE(e2e::ReadText(dir / "fd/NODELIST.001").find("Joaqu\xA1n_Ruiz"), std::string::npos);
  const fdctest::Answer answer =
      Query(dir, dir / "fd", {"sysop", "joaqu\xC3\xADn ruiz"}, {{"KESTREL_CODEPAGE", "850"}});
  ASSERT_EQ(answer.status, 0) << answer.err;
  ASSERT_EQ(answer.lines.size(), 1u);
  EXPECT_EQ(answer.lines[0].at("sysop"), "Joaqu\xC3\xADn Ruiz");

  // Without the option the code page KESTREL_CODEPAGE names is the list's.
  ASSERT_EQ(Compile(dir, {"--utf8", "NODELIST.TXT", "env"}, {{"KESTREL_CODEPAGE", "850"}}).status,
            0);
  EXPECT_EQ(e2e::ReadText(dir / "env/USERLIST.FDX"), e2e::ReadText(dir / "fd/USERLIST.FDX"));
  const e2e::RunResult unknown =
      Compile(dir, {"NODELIST.TXT", "unknown"}, {{"KESTREL_CODEPAGE", "1252"}});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err,
            "fdcompile: KESTREL_CODEPAGE names no code page that fdcompile knows (437, 850, 866); "
            "give one with --codepage\n");
}

}  // namespace
