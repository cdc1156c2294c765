#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nodelist/nodelist.h"
#include "testing/nodelist_writer.h"

namespace {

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
