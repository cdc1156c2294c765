// Sysop name searches: the name key, upper-casing, "_" and "," patterns, the first match in key
// order on drawn trees, the search against a sorted list, Accept, and damaged trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "nodelist/allocation.h"
#include "test_support/random_lists.h"
#include "test_support/search_fixture.h"
#include "platform/platform.h"

namespace {

using kestrel_test::SearchDir;
using kestrel_test::U;
using kestrel_test::UserPage;
using Refs = std::vector<std::uint32_t>;
using kestrel_test::RandomNames;

// Every reference a name search reports: FindSysop, then FindNext until it answers 1.
Refs Sysops(FrontDoorNode& node, FDNFind& find, const std::string& name) {
  Refs refs;
  if (node.FindSysop(find, name.c_str()) != 0) return refs;
  // FindSysop itself delivers the first match, so it is stored before the loop asks for later
  // ones. The loop's bound of 100000 turns a search that never ends into a wrong list instead of a
  // hanging test.
  refs.push_back(find.recordRef);
  while (refs.size() < 100000 && node.FindNext(find) == 0) refs.push_back(find.recordRef);
  return refs;
}

// A handle whose Accept puts a test's own rule to the current reference. FindSysop can ask about
// one entry twice, in its loop and again after it, so the rule must depend on the reference alone
// and give the same answer each time.
class ChoosyFind : public FDNFind {
 public:
  explicit ChoosyFind(std::function<bool(std::uint32_t)> take) : take_(std::move(take)) {}
  int Accept() override {
    ++asked;
    return take_(recordRef) ? 1 : 0;
  }
  // Counts calls of Accept, not distinct entries.
  int asked = 0;

 private:
  std::function<bool(std::uint32_t)> take_;
};

TEST(UpCase, AsciiLettersAndTheCodePageAboveOneHundredTwentySeven) {
  EXPECT_EQ(FrontDoorNode::UpCase('a'), 'A');
  EXPECT_EQ(FrontDoorNode::UpCase('z'), 'Z');
  EXPECT_EQ(FrontDoorNode::UpCase('A'), 'A');
  // "{" follows "z" and "`" precedes "a" in ASCII, so these two catch a letter range that is one
  // too wide at either end.
  EXPECT_EQ(FrontDoorNode::UpCase('{'), '{');
  EXPECT_EQ(FrontDoorNode::UpCase('`'), '`');
  EXPECT_EQ(FrontDoorNode::UpCase(' '), ' ');
  EXPECT_EQ(FrontDoorNode::UpCase(0x7F), 0x7F);
  // The table covers the codes from 128 up, so code c stands at c - 128: 0x84 is read from index
  // 4.
  std::uint8_t upper[128];
  platform::UpperCaseTable(upper);
  for (int c = 128; c < 256; ++c) {
    EXPECT_EQ(FrontDoorNode::UpCase(static_cast<std::uint8_t>(c)), upper[c - 128]) << c;
  }
  EXPECT_EQ(FrontDoorNode::UpCase(0x84), 0x8E);  // a umlaut in code page 437
}

// A code page that a program sets takes the place of KESTREL_CODEPAGE's, and the one after it
// takes its place again: a small a acute (0xA0) has its capital in 850 and 866 only.
TEST(UpCase, FollowsTheCodePageAProgramSets) {
  const struct {
    int codePage;
    // Byte 0xA0 is a different character in each page: in 866 the Cyrillic small a, with its
    // capital at 0x80, and in 1252 the no-break space, which stays as it is.
    std::uint8_t capital;
  } cases[] = {{866, 0x80}, {850, 0xB5}, {437, 0xA0}, {1252, 0xA0}};
  for (const auto& c : cases) {
    // UpCase keeps its table between calls and rebuilds it when the page number differs from the
    // one it was built for. A stale table would show at the second case, where 850 must give 0xB5
    // and no longer 0x80.
    platform::SetCodePage(c.codePage);
    EXPECT_EQ(FrontDoorNode::UpCase(0xA0), c.capital) << c.codePage;
  }
  // The setting belongs to the process, not to a node, so it is withdrawn here before other tests
  // build name keys.
  platform::SetCodePage(std::nullopt);
}

// Root SMITH (3) over the leaves ADAMS (1), SMITH (2) and SMITH (4), ZED (5): the first SMITH
// in key order is on the left leaf, below the root's match.
std::vector<UserPage> SmithTree() {
  // Pages are numbered from 1 in the order listed. leftChild is the page before the first entry,
  // and the third argument of U is the page to the right of that entry, so this root leads to
  // pages 2 and 3.
  return {{.leftChild = 2, .entries = {U("Smith", 3, 3)}},
          {.entries = {U("Adams", 1), U("Smith", 2)}},
          {.entries = {U("Smith", 4), U("Zed", 5)}}};
}

// For "smith" the root entry matches at level 1 and is remembered, then the descent goes left and
// finds reference 2 on the leaf. When that leaf holds only ADAMS and JONES, the descent stops
// there and falls back to the root's entry, reference 3. Steps then go on in key order until ZED
// no longer matches.
TEST(NameSearch, FirstMatchInKeyOrderThenTheOthers) {
  struct Case {
    const char* what;
    std::vector<UserPage> pages;
    std::string name;
    Refs expected;
  };
  const std::vector<Case> cases = {
      {"matches on both levels", SmithTree(), "smith", {2, 3, 4}},
      {"match on the root only, left leaf without one",
       {{.leftChild = 2, .entries = {U("Smith", 3, 3)}},
        {.entries = {U("Adams", 1), U("Jones", 2)}},
        {.entries = {U("Smith", 4), U("Zed", 5)}}},
       "SMITH",
       {3, 4}},
      {"name on the right leaf", SmithTree(), "Zed", {5}},
      {"first characters then _", SmithTree(), "Sm_", {2, 3, 4}},
      {"_ alone matches everything", SmithTree(), "_", {1, 2, 3, 4, 5}},
      {"below everything", SmithTree(), "Aaron", {}},
      {"above everything", SmithTree(), "Zz", {}},
      {"root that is a leaf",
       {{.entries = {U("Ab Cd", 1), U("Ab Cd", 2), U("Ab Ce", 3)}}},
       "ab cd",
       {1, 2}},
      // "," matches any one character, but the steps stop at the first entry that does not
      // match: JXHN DOE lies beyond JPAUL and is not reported.
      {"comma pattern",
       {{.entries = {U("John Doe", 1), U("Jpaul", 2), U("Jxhn Doe", 3)}}},
       "J,hn Doe",
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchDir dir;
    dir.SetUserlistPages(c.pages);
    auto node = dir.Open();
    ASSERT_FALSE(node->IsClosed());
    FDNFind find;
    EXPECT_EQ(Sysops(*node, find, c.name), c.expected);
    // The end mark is set both when the first search finds nothing and when a later step runs out
    // of matches; neither counts as an error.
    EXPECT_EQ(find.atEnd, 1);
    EXPECT_EQ(node->GetError(), 0);
  }
}

TEST(NameSearch, KeyOfTheNameAndFieldsOfTheMatch) {
  SearchDir dir;
  // The high byte of the reference is set too, so the comparison below covers the whole 32-bit
  // value.
  fdtest::UserEntry entry = U("Ab Cd", 0x01000007);
  entry.address = {2, 280, 1, 4};
  // A negative value shows that the byte comes back with its sign.
  entry.extraByte = -3;
  dir.SetUserlistPages({{.entries = {entry}}});
  auto node = dir.Open();
  FDNFind find;
  ASSERT_EQ(node->FindSysop(find, "Ab Cd"), 0);
  // The literal is split after \x18 because A and B are hex digits and would otherwise be read as
  // part of the escape. The key is the lead byte 24, five characters and ten blanks, 16 bytes in
  // all.
  EXPECT_EQ(std::string(find.key, 16), std::string("\x18"
                                                   "AB CD          ",
                                                   16));
  EXPECT_EQ(find.kind, FDNFind::SysopKind);
  EXPECT_EQ(find.atEnd, 0);
  EXPECT_EQ(find.recordRef, 0x01000007u);
  EXPECT_EQ(kestrel_test::AddressOf(find), (fdtest::Address{2, 280, 1, 4}));
  EXPECT_EQ(find.extraByte, -3);
  EXPECT_EQ(find.owner, node.get());
  // A name that matches nothing leaves the address fields alone.
  EXPECT_EQ(node->FindSysop(find, "Nobody"), 1);
  EXPECT_EQ(find.atEnd, 1);
  EXPECT_EQ(find.node, 1);
  EXPECT_EQ(find.point, 4);
}

// "Bartholomew Sim" is exactly 15 characters, so both entries have the same key and longer names
// are cut to it. "Bartholomew Si" has 14, and its padding blank does not match the M.
TEST(NameSearch, LongNamesAreComparedOnTheirFirstFifteenCharacters) {
  SearchDir dir;
  dir.SetUserlistPages(
      {{.entries = {U("Bartholomew Simpsonovich", 1), U("Bartholomew Simpz", 2)}}});
  auto node = dir.Open();
  FDNFind find;
  EXPECT_EQ(Sysops(*node, find, "Bartholomew Simpson"), (Refs{1, 2}));
  EXPECT_EQ(Sysops(*node, find, "Bartholomew Sim"), (Refs{1, 2}));
  EXPECT_EQ(Sysops(*node, find, "Bartholomew Si"), (Refs{}));
}

TEST(NameSearch, AcceptThatRefusesEverythingOrTakesEveryOther) {
  SearchDir dir;
  dir.SetUserlistPages(SmithTree());
  auto node = dir.Open();
  ChoosyFind refuse([](std::uint32_t) { return false; });
  EXPECT_EQ(node->FindSysop(refuse, "Smith"), 1);
  EXPECT_EQ(refuse.atEnd, 1);
  // Two more calls follow the failed last step, both with reference 0: one from the loop condition
  // and one from the check after it. The count therefore reaches 5, for 2, 3, 4, 0 and 0.
  EXPECT_GE(refuse.asked, 3);  // each of the three matches was offered
  ChoosyFind odd([](std::uint32_t ref) { return ref % 2 == 1; });
  EXPECT_EQ(Sysops(*node, odd, "_"), (Refs{1, 3, 5}));
  ChoosyFind even([](std::uint32_t ref) { return ref % 2 == 0; });
  EXPECT_EQ(Sysops(*node, even, "Smith"), (Refs{2, 4}));
}

// The descent and each step work in one page buffer of their own, the root page from memory.
TEST(NameSearch, OnePageBufferPerOperationAndTheRootFromMemory) {
  SearchDir dir;
  dir.SetUserlistPages(SmithTree());
  auto node = dir.Open();
  int buffers = 0;
  // The hook serves as a counter here: it returns false, so no allocation is made to fail. It is
  // set after Open, so buffers used while opening are not counted.
  fdn::SetAllocationFailure([&buffers](std::size_t size) {
    if (size == fdn::kUserlistPageSize) ++buffers;
    return false;
  });
  FDNFind find;
  ASSERT_EQ(node->FindSysop(find, "Smith"), 0);  // the root's match, then the left leaf's
  EXPECT_EQ(buffers, 1);
  // Only the left leaf is fetched, since the root comes from the header in memory.
  EXPECT_EQ(node->userlistFetches, 1);
  buffers = 0;
  ASSERT_EQ(node->FindNext(find), 0);  // up from the leaf to the root's entry
  EXPECT_EQ(find.recordRef, 3u);
  EXPECT_EQ(buffers, 1);
  // The step has a fresh buffer and must fetch the leaf again before it can move up; the root adds
  // no fetch.
  EXPECT_EQ(node->userlistFetches, 2);
  // The hook holds a reference to the local counter, so it must be removed before the test
  // returns.
  fdn::SetAllocationFailure(nullptr);
}

// Builds a tree with one page on each level. Any name below ZZ goes left on every internal page,
// so a search for "Aa" passes through all the levels to the leaf.
std::vector<UserPage> UserChain(int levels) {
  std::vector<UserPage> pages;
  for (int i = 1; i < levels; ++i) {
    // This is page i, and its left child is the next page: three levels give 1 to 2 to 3, with
    // page 3 the leaf.
    pages.push_back({.leftChild = static_cast<std::uint32_t>(i + 1), .entries = {U("Zz", 9)}});
  }
  pages.push_back({.entries = {U("Aa", 1)}});
  return pages;
}

TEST(NameSearch, DamagedTreesEndWithErrorTwentyFour) {
  struct Case {
    const char* what;
    std::vector<UserPage> pages;
    const char* name;
  };
  // The name picks the way into the damage. "Zzz" sorts after ZZ and takes the right child, which
  // is 0, while "Aa" goes left into the repeated page or down the long chain.
  const std::vector<Case> cases = {
      {"root count 0", {{.entries = {U("Aa", 1)}, .countOverride = 0}}, "Aa"},
      {"root count 40", {{.entries = {U("Aa", 1)}, .countOverride = 40}}, "Aa"},
      {"child 0", {{.leftChild = 2, .entries = {U("Zz", 9, 0)}}, {.entries = {U("Zy", 8)}}}, "Zzz"},
      {"own child", {{.leftChild = 1, .entries = {U("Zz", 9)}}}, "Aa"},
      {"cycle of two",
       {{.leftChild = 2, .entries = {U("Zz", 9)}}, {.leftChild = 1, .entries = {U("Zy", 8)}}},
       "Aa"},
      {"six levels", UserChain(6), "Aa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchDir dir;
    dir.SetUserlistPages(c.pages);
    auto node = dir.Open();
    ASSERT_FALSE(node->IsClosed());
    // Drops whatever error opening may have left, so that the code checked below comes from the
    // search.
    node->ClearError();
    FDNFind find;
    EXPECT_EQ(node->FindSysop(find, c.name), 1);
    EXPECT_EQ(node->GetError(), FrontDoorNode::UserlistIdxEmpty);
    EXPECT_EQ(find.atEnd, 1);
    EXPECT_LE(node->userlistFetches, 6);
  }
  // Five levels are the most a path can hold, so this chain must still be searched to its leaf.
  SearchDir five;
  five.SetUserlistPages(UserChain(5));
  auto node = five.Open();
  FDNFind find;
  EXPECT_EQ(node->FindSysop(find, "Aa"), 0);
  EXPECT_EQ(find.depth, 5);
}

TEST(NameSearch, StepIntoADamagedPage) {
  SearchDir dir;
  dir.SetUserlistPages({{.leftChild = 2, .entries = {U("Smith", 3, 3)}},
                        {.entries = {U("Adams", 1), U("Smith", 2)}},
                        {.entries = {U("Smith", 4)}, .countOverride = 0}});
  auto node = dir.Open();
  FDNFind find;
  ASSERT_EQ(node->FindSysop(find, "Smith"), 0);
  // The first step climbs from the left leaf to the root's entry; the next one has to enter page
  // 3, whose count is 0.
  ASSERT_EQ(node->FindNext(find), 0);
  EXPECT_EQ(find.recordRef, 3u);
  node->ClearError();
  EXPECT_EQ(node->FindNext(find), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::UserlistIdxEmpty);
  EXPECT_EQ(find.atEnd, 1);
  EXPECT_EQ(find.recordRef, 0u);
  EXPECT_EQ(node->NextNameMatch(find), 1);  // the path was given up
}

TEST(NameSearch, StepOnAPathThatHoldsNoLevelAnswersOne) {
  SearchDir dir;
  dir.SetUserlistPages(SmithTree());
  auto node = dir.Open();
  // Usable depths run from 1 to 5, so these lie on both sides of the range. The step must refuse
  // them before it reads a page.
  for (int depth : {0, -2, 6, 1000}) {
    FDNFind find;
    find.depth = static_cast<std::int16_t>(depth);
    find.atEnd = 0;
    EXPECT_EQ(node->NextNameMatch(find), 1) << depth;
    EXPECT_EQ(find.atEnd, 1);
  }
  EXPECT_EQ(node->userlistFetches, 0);
}

TEST(NameSearch, NoMemoryAndNoFile) {
  SearchDir dir;
  dir.SetUserlistPages(SmithTree());
  // On demand, the file is opened for each operation and not held between them, which lets the
  // test remove it later on.
  auto node = dir.Open(FrontDoorNode::UserlistIdxOnDemand);
  FDNFind find;
  ASSERT_EQ(node->FindSysop(find, "Smith"), 0);

  fdn::SetAllocationFailure([](std::size_t size) { return size == fdn::kUserlistPageSize; });
  EXPECT_EQ(node->NextNameMatch(find), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NoMemWork);
  EXPECT_EQ(find.atEnd, 0);  // the step itself does not end the search on a failed allocation
  // FindNext goes through ContinueSysop, which sets the end mark after any failed step, unlike the
  // direct call above.
  EXPECT_EQ(node->FindNext(find), 1);
  EXPECT_EQ(find.atEnd, 1);
  EXPECT_EQ(node->FindSysop(find, "Smith"), 1);
  EXPECT_EQ(find.atEnd, 1);
  fdn::SetAllocationFailure(nullptr);

  ASSERT_EQ(node->FindSysop(find, "Smith"), 0);
  std::remove((dir.dir / "USERLIST.FDX").c_str());
  node->ClearError();
  EXPECT_EQ(node->FindNext(find), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::UserlistIdxOpenFailed);
  EXPECT_EQ(find.atEnd, 1);
  node->ClearError();
  EXPECT_EQ(node->FindSysop(find, "Smith"), 1);
  EXPECT_EQ(node->GetError(), FrontDoorNode::UserlistIdxOpenFailed);
  EXPECT_FALSE(node->userlistIdx.isOpen);
}

// --- The search against a plain sorted list -------------------------------------------------

struct Person {
  // Key and address give the expected order, and ref is the answer the search should report.
  fdtest::NameKey key;
  fdtest::Address address;
  std::uint32_t ref;
};

TEST(NameSearchProperty, ReportsWhatASortedListSays) {
  for (int fanout : {4, 6, 32}) {
    SCOPED_TRACE("fan-out " + std::to_string(fanout));
    const std::vector<std::string> names =
        kestrel_test::RandomNames(static_cast<std::uint32_t>(fanout), 2500);
    fdtest::Nodelist list;
    list.userlistFanout = fanout;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Each system gets its own address, so equal names still have a definite order: index 299
      // becomes 1:1/300 and index 300 becomes 1:2/1.
      list.systems.push_back({.address = {1, static_cast<std::uint16_t>(1 + i / 300),
                                          static_cast<std::uint16_t>(1 + i % 300), 0},
                              .sysop = names[i]});
    }
    SearchDir dir(list);
    // Five levels is the limit of a search path. At least three are wanted so that steps also
    // cross internal pages below the root.
    ASSERT_LE(dir.written.userlistDepth, 5);
    ASSERT_GE(dir.written.userlistDepth, 3);
    auto node = dir.Open();
    ASSERT_FALSE(node->IsClosed());

    std::vector<Person> people;
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string spaced = names[i];
      // The blank form is needed for searching, because a "_" in the searched name would end the
      // key there and turn it into a prefix pattern.
      std::replace(spaced.begin(), spaced.end(), '_', ' ');
      people.push_back({fdtest::MakeNameKey(spaced), list.systems[i].address, dir.written.refs[i]});
    }
    std::sort(people.begin(), people.end(), [](const Person& a, const Person& b) {
      return a.key != b.key ? a.key < b.key : a.address < b.address;
    });
    // Lists the references whose keys agree with the pattern in the first length characters,
    // skipping the lead byte. As the list is sorted, these entries stand next to each other, so a
    // search that stops at the first mismatch must still report them all.
    auto expect = [&people](const fdtest::NameKey& pattern, std::size_t length) {
      Refs refs;
      for (const Person& p : people) {
        if (std::equal(pattern.begin() + 1, pattern.begin() + 1 + static_cast<long>(length),
                       p.key.begin() + 1)) {
          refs.push_back(p.ref);
        }
      }
      return refs;
    };
    std::set<std::string> asked;
    for (const std::string& n : names) {
      std::string spaced = n;
      std::replace(spaced.begin(), spaced.end(), '_', ' ');
      // Names and prefixes can repeat, and each is searched once. The two kinds cannot collide in
      // the set, as spaced names hold no "_" and stored prefixes end in one.
      if (!asked.insert(spaced).second) continue;
      FDNFind find;
      // Length 15 compares the padding as well, so a longer name that merely begins with this one
      // is not expected.
      ASSERT_EQ(Sysops(*node, find, spaced), expect(fdtest::MakeNameKey(spaced), 15)) << spaced;
      for (std::size_t cut :
           {std::size_t{1}, std::size_t{3}, std::min<std::size_t>(6, spaced.size())}) {
        // The cut is also the compared length, so the cuts of 1 and 3 rely on names having at
        // least three characters; only the last cut is limited to the name's size.
        const std::string prefix = spaced.substr(0, cut);
        if (!asked.insert(prefix + "_").second) continue;
        ASSERT_EQ(Sysops(*node, find, prefix + "_"), expect(fdtest::MakeNameKey(prefix), cut))
            << prefix;
      }
    }
    FDNFind find;
    // A lone "_" matches every key, so this walks the whole tree and would show an entry skipped
    // or reported twice.
    EXPECT_EQ(Sysops(*node, find, "_").size(), names.size());
    EXPECT_EQ(Sysops(*node, find, "Nobody Here"), Refs{});
    EXPECT_EQ(node->GetError(), 0);
  }
}

}  // namespace
