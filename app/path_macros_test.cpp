#include "app/path_macros.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/test_environment.h"

namespace {

char systemPath[72] = {};  // the system path the expansions take as SYSPATH

std::string Expand(const std::string& path, std::size_t limit = 72, bool* whole = nullptr) {
  char output[200];
  std::memset(output, 'Z', sizeof output);
  const bool fitted = ExpandPathMacros(path.c_str(), systemPath, output, limit);
  if (whole != nullptr) *whole = fitted;
  return output;
}

TEST(ExpandPathMacros, ExpandsEachMacro) {
  FixedEnvironment env({{"TASK", "3"}, {"path", "lower"}, {"PATH", "UPPER"}});
  std::strcpy(systemPath, "C:\\FD\\");
  struct Case {
    const char* path;
    const char* expanded;
  } cases[] = {
      {"$[SYSPATH]NODELIST\\", "C:\\FD\\NODELIST\\"},
      {"$[syspath]NODELIST\\", "C:\\FD\\NODELIST\\"},
      {"C:\\LOCK$[PADTASK]\\", "C:\\LOCK003\\"},
      {"C:\\LOG\\$[YYYY]\\$[MM]\\$[DD]\\", "C:\\LOG\\1998\\03\\05\\"},
      {"C:\\LOG\\$[yy]\\", "C:\\LOG\\98\\"},
      {"$[NOSUCH]", ""},
      {"C:\\$X\\", "C:\\$X\\"},
      {"C:\\X$", "C:\\X$"},
      {"$$[DD]", "$05"},
      {"C:\\$[path]\\$[PATH]", "C:\\lower\\UPPER"},  // other names: exact environment lookups
      {"C:\\$[DD", "C:\\05"},                        // no closing bracket: expanded all the same
      {"C:\\$[", "C:\\"},
      {"$[]X", "X"},
      {"$[DD]]", "05]"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.path), c.expanded) << c.path;
  systemPath[0] = '\0';
}

// The task number the lock file is named by: one that is not a task number is task 0.
TEST(ExpandPathMacros, PadTaskReadsTaskAsATaskNumber) {
  struct Case {
    const char* task;  // null: TASK not set
    const char* expanded;
  } cases[] = {
      {nullptr, "000"}, {"1234", "1234"}, {"7", "007"},   {" 12x", "000"},  {"abc", "000"},
      {"65537", "000"}, {"-1", "000"},    {"", "000"},    {"32767", "32767"}, {"32768", "000"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> vars;
    if (c.task != nullptr) vars["TASK"] = c.task;
    FixedEnvironment env(vars);
    EXPECT_EQ(Expand("$[PADTASK]"), c.expanded) << (c.task ? c.task : "(unset)");
  }
}

TEST(ExpandPathMacros, YearsSince1900ForYy) {
  FixedEnvironment env({}, 961070400);  // 15 June 2000
  EXPECT_EQ(Expand("$[YY]/$[YYYY]/$[MM]/$[DD]"), "100/2000/06/15");
}

// A macro name of any length is looked up whole: cutting it would name another variable.
TEST(ExpandPathMacros, LongMacroNamesAreLookedUpWhole) {
  const std::string name(30, 'N');
  FixedEnvironment env({{name, "long"}, {name.substr(0, 19), "cut"}});
  EXPECT_EQ(Expand("C:\\$[" + name + "]\\"), "C:\\long\\");
}

TEST(ExpandPathMacros, CutsAtTheLimitAndSaysSo) {
  FixedEnvironment env({{"BIG", std::string(100, 'B')}});
  bool whole = true;
  EXPECT_EQ(Expand("C:\\$[BIG]", 72, &whole), "C:\\" + std::string(68, 'B'));
  EXPECT_FALSE(whole);

  EXPECT_EQ(Expand("ABCDE", 6, &whole), "ABCDE");
  EXPECT_TRUE(whole);
  EXPECT_EQ(Expand("ABCDEF", 6, &whole), "ABCDE");
  EXPECT_FALSE(whole);
  EXPECT_EQ(Expand("ABCDE$[NOSUCH]", 6, &whole), "ABCDE");  // nothing left out
  EXPECT_TRUE(whole);
  EXPECT_EQ(Expand("AB$[DD]CD", 6, &whole), "AB05C");
  EXPECT_FALSE(whole);
  EXPECT_EQ(Expand("X", 1, &whole), "");
  EXPECT_FALSE(whole);
}

}  // namespace
