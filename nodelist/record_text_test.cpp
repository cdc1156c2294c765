#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <kestrel/nodelist/nodelist.h>
#include "nodelist/record_text.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

// A line read at an offset ends at the first CR or LF, or where its bytes end; a full read keeps
// its last byte for the NUL; the count of bytes the file gave comes back.
TEST(ReadTextLineAt, CutsTheLineAsASequentialReadDoes) {
  const std::string text = std::string("Alpha,One\r\nBeta,Two\nGam\rma") + '\0' + "zz\n" +
                           std::string(300, 'x') + "\r\nLast";
  kestrel_test::TempDir temp;
  fdtest::WriteFile(temp / "TEXT.PVT", text);
  FDNFile file;
  ASSERT_EQ(file.SetPath((temp.path() + "/").c_str(), "TEXT.PVT"), 1);
  ASSERT_EQ(file.Open(), 1);
  const std::size_t last = text.size() - 4;
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    std::string line;
    std::size_t got;
  } cases[] = {
      {0, 254, "Alpha,One", 254},
      {11, 254, "Beta,Two", 254},
      {20, 254, "Gam", 254},
      {24, 254, "ma", 254},  // a NUL ends the text
      {30, 254, std::string(253, 'x'), 254},
      {last, 254, "Last", 4},
      {last + 2, 254, "st", 2},
      {text.size(), 254, "", 0},
      {0, 3, "Al", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<char> area(c.size + 1, '#');
    EXPECT_EQ(fdn::ReadTextLineAt(file, c.offset, area.data(), c.size), c.got);
    EXPECT_EQ(std::string(area.data()), c.line);
  }
  // A read as large as the block goes around it, with the same cuts.
  std::vector<char> large(FDNFile::kBlockSize, '#');
  EXPECT_EQ(fdn::ReadTextLineAt(file, 30, large.data(), large.size()), text.size() - 30);
  EXPECT_EQ(std::string(large.data()), std::string(300, 'x'));
  EXPECT_EQ(fdn::ReadTextLineAt(file, 20, large.data(), large.size()), text.size() - 20);
  EXPECT_EQ(std::string(large.data()), "Gam");
}

TEST(FieldStart, StepsPastCommasOrStopsAtTheEnd) {
  const char* line = "Sys,Town,,Joe";
  struct Case {
    int n;
    std::ptrdiff_t offset;
  };
  const std::vector<Case> cases = {{0, 0}, {1, 4}, {2, 9}, {3, 10}, {4, 13}, {9, 13}};
  for (const Case& c : cases) {
    EXPECT_EQ(FrontDoorNode::FieldStart(line, c.n), line + c.offset) << c.n;
  }
  const char* empty = "";
  EXPECT_EQ(FrontDoorNode::FieldStart(empty, 3), empty);
}

struct CopyCase {
  const char* text;
  int n;
  std::size_t capacity;
  const char* expected;
};

TEST(CopyField, CutsToCapacityAndTurnsUnderscoresIntoBlanks) {
  const std::vector<CopyCase> cases = {
      {"Sys_Name,Some_Town,Joe_Sysop,1-234-567,9600,CM,XA", 0, 30, "Sys Name"},
      {"Sys_Name,Some_Town,Joe_Sysop,1-234-567,9600,CM,XA", 2, 36, "Joe Sysop"},
      {"Sys_Name,Some_Town,Joe_Sysop,1-234-567,9600,CM,XA", 6, 30, "XA"},
      {"a,b,c,d,96_00", 4, 29, "96_00"},      // the last field keeps its underscores
      {"a,b,,d", 2, 30, ""},                  // empty field
      {"a,b", 5, 30, ""},                     // missing field
      {"abcdefgh,x", 0, 5, "abcde"},          // cut, comma after the cut
      {"ab_defgh", 0, 4, "ab_d"},             // cut in a last field
      {"a_b_c_d_e,", 0, 3, "a b"},            // underscores turned within the cut
      {"__,", 0, 30, "  "},
      {"xyz,", 0, 0, ""},
  };
  for (const CopyCase& c : cases) {
    char out[64];
    std::memset(out, '#', sizeof out);
    FrontDoorNode::CopyField(c.text, c.n, out, c.capacity);
    EXPECT_STREQ(out, c.expected) << c.text << " field " << c.n;
    EXPECT_EQ(out[c.capacity + 1], '#') << "wrote past capacity + 1: " << c.text;
  }
}

// A 40-character field of a 36-character destination: 36 characters and the NUL, nothing more.
TEST(CopyField, NeverWritesPastTheDestination) {
  const std::string name(40, 'N');
  const std::string line = "s,l," + name + ",p";
  char out[37 + 1];
  out[37] = '#';
  FrontDoorNode::CopyField(line.c_str(), 2, out, 36);
  EXPECT_EQ(std::string(out), std::string(36, 'N'));
  EXPECT_EQ(out[37], '#');
}

}  // namespace
