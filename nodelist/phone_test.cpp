// Phone number translation and cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nodelist/allocation.h"
#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

using fdtest::Page;
using fdtest::PhoneEntry;
using fdtest::PhoneIndex;
using fdtest::PhoneRecord;

// A prefix key as it stands in an entry: length byte and characters.
std::vector<std::uint8_t> Key(const std::string& text) {
  // The buffer has the full 21 bytes of an entry's key field whatever the text's length, so a test
  // may raise the length byte without a read past the vector. The copy below has no bound: the
  // text must have at most 20 characters.
  std::vector<std::uint8_t> key(fdn::kPhoneKeyMax + 1, 0);
  key[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(key.data() + 1, text.data(), text.size());
  return key;
}

// Keeps every code the library reports, in order.
class RecordingNode : public FrontDoorNode {
 public:
  // Closed is added to the options asked for, as PhoneTable::Ready supplies the files, the header
  // and the resident root itself.
  explicit RecordingNode(std::uint16_t opts = 0) : FrontDoorNode("", "", opts | Closed, 0) {}
  std::int16_t OnError(std::int16_t code) override {
    // The code is noted before the base class handles it, so the list shows the order in which the
    // steps reported.
    codes.push_back(code);
    return FrontDoorNode::OnError(code);
  }
  // Ready looks up INTL and DOM through the same object, and in a damaged table these lookups
  // report too. Tests therefore clear the list after Ready and before the call they check.
  std::vector<std::int16_t> codes;
};

// One line of the phone table: a dial text "=" gives a cost without a translation, and the costs
// -32768 and -1 refer to the DOM and INTL records.
struct Rule {
  std::string prefix;
  std::string dialText;
  std::int16_t cost;
};

// PHONE.FDX and PHONE.FDA in a directory of their own, and a nodelist object readied to translate
// with them as the open readies it: header, resident root, country code, the two defaults.
class PhoneTable {
 public:
  // Rules in any order; record 0 is a filler, rule i gets record i + 1.
  PhoneTable() = default;
  // Sorts the rules by prefix, since the tree is searched in key order. Record numbers count in
  // sorted order, not in the order given: the prefixes 5, DOM, 12 get the records 2, 3 and 1.
  PhoneTable(std::vector<Rule> rules, int fanout) {
    std::stable_sort(rules.begin(), rules.end(),
                     [](const Rule& a, const Rule& b) { return a.prefix < b.prefix; });
    // Record number 0 in domDefault or intlDefault means that there is no default, so no rule may
    // get record 0.
    records.assign(1, PhoneRecord{});
    std::vector<PhoneEntry> entries;
    for (const Rule& rule : rules) {
      // The size is read before the record is appended below, so it is the number that this rule's
      // record is about to get.
      entries.push_back({static_cast<std::uint32_t>(records.size()), rule.prefix, 0, -1});
      records.push_back({rule.dialText, rule.cost, -1});
    }
    index.pages = fdtest::BuildTree(std::move(entries), fanout, index.rootPage);
  }

  // Writes the table as it stands now, so a test must damage index or records before this call.
  // The lookups at the end go through TranslateNumber and need the files, header and root set up
  // before them. A failed ASSERT leaves only this method, not the calling test.
  void Ready(FrontDoorNode& node, std::uint16_t country = 49) {
    const std::vector<std::uint8_t> fdx = fdtest::Encode(index);
    fdtest::WriteFile(dir / "PHONE.FDX", fdx);
    fdtest::WriteFile(dir / "PHONE.FDA", fdtest::EncodePhoneData(records));
    const std::string directory = dir.path() + "/";
    node.phoneIdx.SetPath(directory.c_str(), "PHONE.FDX");
    node.phoneData.SetPath(directory.c_str(), "PHONE.FDA");
    // An on-demand file stays closed here; the translation opens it by the path set above and
    // closes it again.
    if (!(node.options & FrontDoorNode::PhoneIdxOnDemand)) {
      ASSERT_TRUE(node.phoneIdx.Open());
    }
    if (!(node.options & FrontDoorNode::PhoneFdaOnDemand)) {
      ASSERT_TRUE(node.phoneData.Open());
    }
    // ReadPhonePage compares a page number with the root page in this header copy to decide
    // whether the resident root serves it, and TranslatePhone takes its root page from here.
    std::memcpy(node.phoneHeader, fdx.data(), fdn::kHeaderCopySize);
    // Page n starts at n * 933, so root page 1 covers the bytes 933 to 1865 and the file must have
    // at least 1866 bytes. The checks below skip the copy if the object keeps no root, the table
    // has none or the file is too short.
    const std::size_t rootAt = std::size_t{index.rootPage} * fdn::kPhonePageSize;
    if (node.phoneRoot != nullptr && index.rootPage != 0 && fdx.size() >= rootAt + 933) {
      std::memcpy(node.phoneRoot, fdx.data() + rootAt, fdn::kPhonePageSize);
    }
    // With selector 0 the country code stored next counts; the default 49 makes numbers such as
    // 49-89-1234 domestic.
    fdn::PutLE16(node.dialInfo + fdn::kDialInfoSelector, 0);
    fdn::PutLE16(node.dialInfo + fdn::kDialInfoCountryCode, country);
    node.recordLayout = 1;
    // Looking up the two special keys stores their record numbers in the object, or 0 for a key
    // the table lacks. The output may be null because such a lookup returns before any output is
    // built.
    node.TranslateNumber("INTL", nullptr, index.rootPage);
    node.TranslateNumber("DOM", nullptr, index.rootPage);
    // An error left by the two lookups in a damaged table must not be taken for one of the
    // translation under test.
    node.ClearError();
  }

  kestrel_test::TempDir dir;
  PhoneIndex index;
  std::vector<PhoneRecord> records;
};

// The output and the returned cost are kept together because the cost alone cannot tell a failure:
// -1 is also a cost.
struct Translated {
  std::string output;
  std::int16_t cost;
};

// The area is filled with '#' first, so an output that the call never writes shows up as 80 marks
// instead of passing for an empty or earlier result. The last byte is NUL so that even then the
// string ends inside the array.
Translated Translate(FrontDoorNode& node, const char* number, std::uint32_t root) {
  char output[81];
  std::memset(output, '#', sizeof output);
  output[80] = 0;
  const std::int16_t cost = node.TranslateNumber(number, output, root);
  return {output, cost};
}

// --- Prefix comparison and dial text parts ------------------------------------------------

TEST(ComparePrefix, AgreesOverTheCommonLengthOnly) {
  struct Case {
    const char* number;
    std::string key;
    int expected;
  } cases[] = {
      {"49-89-1234", "49-89", 0},  // the key is a prefix of the number
      {"12", "1234", 0},           // the number is a prefix of the key
      {"1234", "", 0},             // an empty key agrees with everything
      {"", "12", 0},               // so does an empty number
      {"49-89", "49-8", 0},
      {"49-89", "49-9", -1},
      {"5", "49", 1},
      {"\xE1", "z", 1},  // bytes compare unsigned
      {"z", "\xE1", -1},
      {"123456789012345678901X", "12345678901234567890Y", 0},  // 21st character not compared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " / " + c.key);
    // The text is cut to 20 characters because Key copies without a bound. The line below then
    // restores the longer length, so the last case has a length byte of 21 over 20 stored
    // characters.
    std::vector<std::uint8_t> key = Key(c.key.substr(0, fdn::kPhoneKeyMax));
    if (c.key.size() > fdn::kPhoneKeyMax) key[0] = static_cast<std::uint8_t>(c.key.size());
    EXPECT_EQ(FrontDoorNode::ComparePrefix(c.number, key.data(), 21), c.expected);
  }
}

TEST(ComparePrefix, LengthByteAboveTwentyIsLimitedAndNegativeReadsEmpty) {
  std::vector<std::uint8_t> key = Key("11111111111111111111");
  // The number's 21st character is 9 after twenty ones. A comparison that trusted the length byte
  // would read beyond the key's 21 bytes; the result 0 shows that it stops after 20, even with a
  // limit of 99.
  key[0] = 21;  // claims one character more than the field holds
  EXPECT_EQ(FrontDoorNode::ComparePrefix("111111111111111111119", key.data(), 21), 0);
  EXPECT_EQ(FrontDoorNode::ComparePrefix("111111111111111111119", key.data(), 99), 0);
  key = Key("9");
  // As a signed byte 0x80 is -128. Read as unsigned it would be 128, and the 9 would be compared
  // with the 1 and disagree.
  key[0] = 0x80;  // signed: negative, so no character is compared
  EXPECT_EQ(FrontDoorNode::ComparePrefix("1", key.data(), 21), 0);
}

// A text is split at its first slash; without one it is all front part. The whole word "Internet"
// at the start gives an empty front, while the seven letters "Interne" are kept as text.
TEST(DialText, FrontAndBackParts) {
  struct Case {
    const char* text;
    const char* front;
    int slash;
    const char* back;
  } cases[] = {
      {"AB/CD", "AB", 1, "CD"},    {"AB//CD", "AB", 1, "/CD"}, {"0", "0", 0, ""},
      {"Internet", "", 0, ""},     {"Internet/x", "", 1, "x"}, {"Interne", "Interne", 0, ""},
      {"/CD", "", 1, "CD"},        {"AB/", "AB", 1, ""},       {"", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The old content must vanish even when the front part is empty: DialPrefix overwrites its
    // output.
    char front[81] = "stale";
    EXPECT_EQ(FrontDoorNode::DialPrefix(c.text, front) != 0, c.slash != 0);
    EXPECT_STREQ(front, c.front);
    // DialSuffix appends to what is there, which is why BuildOutput empties its part buffer before
    // calling it.
    char back[81] = "digits:";
    FrontDoorNode::DialSuffix(c.text, back);
    EXPECT_EQ(std::string(back), std::string("digits:") + c.back);
  }
}

// --- Translation ----------------------------------------------------------------------------

struct Example {
  const char* name;
  // DOM and INTL are added by the test, since their cost and presence vary from one example to the
  // next.
  std::vector<Rule> rules;  // besides DOM and INTL
  const char* number;
  const char* output;
  std::int16_t cost;
  // Without an INTL rule intlDefault stays 0, so a cost of -1 has no record to be replaced from
  // and is returned as it is.
  bool withoutIntl = false;
  // Set to -1 to tell two cases apart: a -1 reached from a rule's -32768 goes on to the INTL cost
  // 9, but a -1 read straight from the default record is returned unchanged.
  std::int16_t domCost = 2;
};

// For 49-89-1234 with the rule 49-89 "=", cost 1, the walk takes the cost 1 and finds no earlier
// agreeing key. The DOM record then supplies "0", and the country code with its dash, 2 + 1
// characters, is dropped: 0 and 89-1234 at cost 1. For a key longer than the number, 1234 against
// 12, no digits are left and the output is the dial text alone.
TEST(TranslateNumber, WorkedExamplesOverFlatAndDeepTrees) {
  const Example examples[] = {
      {"domestic default drops the country code", {}, "49-89-1234", "089-1234", 2},
      {"international default", {}, "1-212-555", "001-212-555", 9},
      {"country code is a number, not a text prefix", {}, "491-5", "00491-5", 9},
      {"= record gives its cost only", {{"49-89", "=", 1}}, "49-89-1234", "089-1234", 1},
      {"slash splits the text", {{"12", "AB/CD", 4}}, "1234", "AB34CD", 4},
      {"only the first slash splits", {{"12", "AB//CD", 4}}, "1234", "AB34/CD", 4},
      {"Internet", {{"000-", "Internet", 3}}, "000-10-0-0-1", "10.0.0.1", 3},
      {"seven letters make points", {{"000-", "Internex", 3}}, "000-1-2", "Internex1.2", 3},
      {"cost -32768 is the domestic cost", {{"12", "X", -32768}}, "1234", "X34", 2},
      {"cost -1 is the international cost", {{"12", "X", -1}}, "1234", "X34", 9},
      {"cost -1 stays without INTL", {{"12", "X", -1}}, "1234", "X34", -1, true},
      {"domestic cost -1 in turn the international", {{"12", "X", -32768}}, "1234", "X34", 9,
       false, -1},
      {"a default's own -1 is not replaced", {}, "49-89-1234", "089-1234", -1, false, -1},
      {"-U is unpublished", {}, "-Unpublished-", "-Unpublished-", 9},
      {"-u is unpublished", {}, "-unlisted", "-unlisted", 9},
      {"empty number", {}, "", "", 9},
      {"key longer than the number", {{"1234", "K", 5}}, "12", "K", 5},
      {"longest agreeing key on a leaf", {{"1", "A", 1}, {"12", "B", 2}}, "123", "B3", 2},
      {"disagreeing neighbour ends the walk", {{"11", "A", 1}, {"12", "=", 6}}, "123", "00123", 6},
  };
  // Fan-out 32 keeps these few rules on one page, while 2 spreads them over several. The results
  // must be the same, so the shape of the tree does not matter.
  for (int fanout : {32, 2}) {
    for (const Example& e : examples) {
      SCOPED_TRACE(std::string(e.name) + ", fan-out " + std::to_string(fanout));
      // A copy, because the example is used again for the second fan-out and must not collect DOM
      // and INTL twice.
      std::vector<Rule> rules = e.rules;
      rules.push_back({"DOM", "0", e.domCost});
      if (!e.withoutIntl) rules.push_back({"INTL", "00", 9});
      PhoneTable table(rules, fanout);
      // A new object for each example, since the default records and the last error are kept in
      // it.
      FrontDoorNode node("", "", FrontDoorNode::Closed, 0);
      table.Ready(node);
      const Translated got = Translate(node, e.number, table.index.rootPage);
      EXPECT_EQ(got.output, e.output);
      EXPECT_EQ(got.cost, e.cost);
      EXPECT_EQ(node.GetError(), 0);
    }
  }
}

TEST(TranslateNumber, SpecialKeysSetTheirDefaultAgainAndLeaveTheOutput) {
  PhoneTable table({{"DOM", "0", 2}, {"INTL", "00", 9}}, 32);
  FrontDoorNode node("", "", FrontDoorNode::Closed, 0);
  table.Ready(node);
  // DOM sorts before INTL, so they get the records 1 and 2.
  EXPECT_EQ(node.domDefault, 1u);
  EXPECT_EQ(node.intlDefault, 2u);
  // 77 is neither record number, so the values checked below can only come from the two lookups
  // that follow.
  node.domDefault = node.intlDefault = 77;
  char output[81] = "untouched";
  // The 0 returned is no cost: the DOM record has cost 2, but a special key ends the translation
  // before any record is read.
  EXPECT_EQ(node.TranslateNumber("DOM", output, table.index.rootPage), 0);
  EXPECT_EQ(node.TranslateNumber("INTL", output, table.index.rootPage), 0);
  EXPECT_STREQ(output, "untouched");
  EXPECT_EQ(node.domDefault, 1u);
  EXPECT_EQ(node.intlDefault, 2u);
  // Case matters; "dom" is an ordinary number.
  EXPECT_EQ(node.TranslateNumber("dom", output, table.index.rootPage), 9);
  EXPECT_EQ(node.domDefault, 1u);
}

// With a default record number of 0 no dial text is found, and BuildOutput copies the number. In
// the third case the "=" record of 1- has already given the cost 4, which stays; the first two
// match no key and keep the initial cost 0.
TEST(TranslateNumber, AbsentDefaultsLeaveTheNumberUnchanged) {
  // Neither DOM nor INTL: no record to translate with; the cost is that of = records, or 0.
  struct Case {
    std::vector<Rule> rules;
    const char* number;
    std::int16_t cost;
  } cases[] = {
      {{{"7", "X", 1}}, "49-89-1234", 0},
      {{{"7", "X", 1}}, "1-212-555", 0},
      {{{"1-", "=", 4}}, "1-212-555", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    PhoneTable table(c.rules, 32);
    FrontDoorNode node("", "", FrontDoorNode::Closed, 0);
    table.Ready(node);
    ASSERT_EQ(node.domDefault, 0u);
    ASSERT_EQ(node.intlDefault, 0u);
    const Translated got = Translate(node, c.number, table.index.rootPage);
    EXPECT_EQ(got.output, c.number);
    EXPECT_EQ(got.cost, c.cost);
  }
}

// Three levels; the walk from 49-89 on the root goes down into the left subtree, along a leaf and
// up again:
//   page 1 (root):  left 2 | 49-89 -> 4
//   page 2:         left 3 | 49 -> 5
//   page 3 (leaf):  4
//   page 5 (leaf):  49-, 49-8
//   page 4 (leaf):  DOM, INTL
// Records: 1 "4", 2 "49", 3 "49-", 4 "49-8", 5 "49-89", 6 DOM, 7 INTL.
PhoneIndex WalkTree() {
  // pages[i] is page i + 1, as page 0 is the file's header and no tree page. Each page below gives
  // its left child first, then entries of record number, key and right child. Record numbers
  // follow the key order, so the walk from 49-89 meets the records 5, 4, 3, 2 and 1.
  PhoneIndex index;
  index.rootPage = 1;
  index.pages.resize(5);
  index.pages[0] = {2, {{5, "49-89", 4, -1}}, -1};
  index.pages[1] = {3, {{2, "49", 5, -1}}, -1};
  index.pages[2] = {0, {{1, "4", 0, -1}}, -1};
  index.pages[3] = {0, {{6, "DOM", 0, -1}, {7, "INTL", 0, -1}}, -1};
  index.pages[4] = {0, {{3, "49-", 0, -1}, {4, "49-8", 0, -1}}, -1};
  return index;
}

// The cost comes from the first record met, the text from the first one that is not "=". With "="
// on 49-89 and D/E on 49-8 the four matched characters go: D, 9-1234 and E, at the cost 1 of
// 49-89. When all five are "=" the DOM text serves, and a first cost of -32768 becomes the DOM
// cost 2.
TEST(TranslateNumber, WalkOverEqualsRecordsAcrossPages) {
  struct Case {
    const char* name;
    std::vector<const char*> texts;  // records 1 to 5: 4, 49, 49-, 49-8, 49-89
    // The cost of record 5, the key 49-89 on which the descent ends.
    std::int16_t firstCost;
    const char* output;
    std::int16_t cost;
  } cases[] = {
      {"translation on the root", {"A", "B", "C", "D", "R/S"}, 1, "R-1234S", 1},
      {"down into the leaf", {"A", "B", "C", "D/E", "="}, 1, "D9-1234E", 1},
      {"along the leaf", {"A", "B", "C", "=", "="}, 1, "C89-1234", 1},
      {"up to the inner page", {"A", "X/Y", "=", "=", "="}, 1, "X-89-1234Y", 1},
      {"down again to the first leaf", {"Z", "=", "=", "=", "="}, 1, "Z9-89-1234", 1},
      {"no translation: domestic default", {"=", "=", "=", "=", "="}, 1, "089-1234", 1},
      {"first = cost -32768", {"=", "=", "=", "=", "="}, -32768, "089-1234", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneTable table;
    table.index = WalkTree();
    table.records.assign(1, PhoneRecord{});
    for (int i = 0; i < 5; ++i) {
      // Records 1 to 4 cost 10 to 13, values that no case expects, so a cost taken from a later
      // step of the walk would show.
      const std::int16_t cost = i == 4 ? c.firstCost : static_cast<std::int16_t>(10 + i);
      table.records.push_back({c.texts[static_cast<std::size_t>(i)], cost, -1});
    }
    table.records.push_back({"0", 2, -1});
    table.records.push_back({"00", 9, -1});
    // Once with the root page held in memory and once with it read from the file: the walk returns
    // to the root, so both ways of getting it are used.
    for (std::uint16_t opts : {std::uint16_t{0}, std::uint16_t{FrontDoorNode::NoPhoneRoot}}) {
      FrontDoorNode node("", "", static_cast<std::uint16_t>(opts | FrontDoorNode::Closed), 0);
      table.Ready(node);
      // The record numbers are fixed by WalkTree; if DOM were not record 6, the cases that end in
      // the default would test something else.
      ASSERT_EQ(node.domDefault, 6u);
      const Translated got = Translate(node, "49-89-1234", 1);
      EXPECT_EQ(got.output, c.output);
      EXPECT_EQ(got.cost, c.cost);
      EXPECT_EQ(node.GetError(), 0);
    }
  }
}

// --- Failures ----------------------------------------------------------------------------------

TEST(TranslateNumber, ErrorTable) {
  struct Case {
    const char* name;
    std::uint16_t options;
    const char* number;
    // The exact codes in order. For number 5 the descent goes right of 4 to page 3, whose count is
    // 0: ReadPhonePage reports 25 and its caller then reports the unreadable page as 30.
    std::vector<std::int16_t> codes;
    std::int16_t cost;
    const char* output;  // null: not looked at
  } cases[] = {
      {"index missing", FrontDoorNode::PhoneIdxOnDemand, "1234", {14}, -1, ""},
      {"data missing", FrontDoorNode::PhoneFdaOnDemand, "1234", {12}, -1, ""},
      {"empty child page", 0, "5", {25, 30}, -1, ""},
      {"record past the end", 0, "3", {31}, -1, ""},
      {"unpublished, default unreadable", 0, "-U", {22}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Root: left 2 | 4 -> 3. Page 2 holds 3 (record 99, past the end); page 3 has count 0.
    PhoneTable table;
    table.index.pages.resize(3);
    table.index.pages[0] = {2, {{1, "4", 3, -1}}, -1};
    table.index.pages[1] = {0, {{99, "3", 0, -1}}, -1};
    // The last value overrides the count byte: the page holds an entry but claims none.
    table.index.pages[2] = {0, {{1, "5", 0, -1}}, 0};
    table.records = {{"", 0, -1}, {"X", 1, -1}};
    RecordingNode node(c.options);
    table.Ready(node);
    // Changed only after Ready, which sets the right paths and opens on-demand files for its own
    // lookups. From here on the open must fail.
    if (c.options & FrontDoorNode::PhoneIdxOnDemand) node.phoneIdx.SetPath("", "NO.FDX");
    if (c.options & FrontDoorNode::PhoneFdaOnDemand) node.phoneData.SetPath("", "NO.FDA");
    // The data file has two records, 98 bytes, and record 50 would start at byte 2450. An
    // unpublished number is priced from this record, so its read fails with 22.
    node.intlDefault = 50;
    node.codes.clear();
    char output[81] = "before";
    EXPECT_EQ(node.TranslateNumber(c.number, output, 1), c.cost);
    EXPECT_EQ(node.codes, c.codes);
    if (c.output != nullptr) {
      EXPECT_STREQ(output, c.output);
    }
  }
}

// A root page of 0 is refused before any file or buffer is needed. Unlike the other failures it
// hands the number back instead of an empty output, together with -1 and code 25.
TEST(TranslateNumber, RootPageZeroGivesTheNumberBack) {
  PhoneTable table({{"DOM", "0", 2}}, 32);
  RecordingNode node;
  table.Ready(node);
  node.codes.clear();
  const Translated got = Translate(node, "49-89-1234", 0);
  EXPECT_EQ(got.cost, -1);
  EXPECT_EQ(got.output, "49-89-1234");
  EXPECT_EQ(node.codes, std::vector<std::int16_t>{25});
}

// Each case changes one thing in a table that otherwise translates 1234 to X234 at cost 1, so the
// failure comes from that change.
TEST(TranslateNumber, DamagedTablesFailInsideTheirBuffers) {
  struct Case {
    const char* name;
    std::int16_t code;
    // A plain function pointer is enough because the lambdas capture nothing; they work on the
    // table passed to them.
    void (*damage)(PhoneTable&);
  } cases[] = {
      {"count above 32", 30, [](PhoneTable& t) { t.index.pages[0].countOverride = 33; }},
      {"resident root without entries", 30,
       [](PhoneTable& t) { t.index.pages[0].countOverride = 0; }},
      {"key length above 20", 30,
       [](PhoneTable& t) { t.index.pages[0].entries[0].keyLengthOverride = 21; }},
      {"dial text above 40", 31, [](PhoneTable& t) { t.records[1].lengthOverride = 41; }},
      {"six levels", 30,
       [](PhoneTable& t) {
         t.index.pages.resize(6);
         // Page p + 1 has page p + 2 as its left child. The number 1234 sorts before the key 9 on
         // each page, so the descent goes left all the way down.
         for (std::uint32_t p = 0; p < 6; ++p) t.index.pages[p] = {p + 2, {{1, "9", 0, -1}}, -1};
         // Page 6 becomes a proper leaf, which leaves the depth of the tree as the only reason to
         // refuse it.
         t.index.pages[5].leftChild = 0;
       }},
      {"page its own child", 30, [](PhoneTable& t) { t.index.pages[0] = {1, {{1, "9", 0, -1}}, -1}; }},
      {"child page 0 on an inner page", 30,
       [](PhoneTable& t) { t.index.pages[0] = {2, {{1, "0", 0, -1}}, -1}; }},
      {"walk meets keys out of order", 30,
       [](PhoneTable& t) {
         // Root: left 2 | 12 -> 2, record "=": the walk descends into page 2 and meets 12 again.
         t.index.pages.resize(2);
         t.index.pages[0] = {2, {{2, "12", 2, -1}}, -1};
         t.index.pages[1] = {0, {{2, "12", 0, -1}}, -1};
         t.records.push_back({"=", 1, -1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneTable table;
    table.index.pages.resize(1);
    table.index.pages[0] = {0, {{1, "1", 0, -1}}, -1};
    table.records = {{"", 0, -1}, {"X", 1, -1}};
    // Before Ready, since Ready encodes the files and copies the resident root from this table.
    c.damage(table);
    RecordingNode node;
    table.Ready(node);
    node.codes.clear();
    const Translated got = Translate(node, "1234", 1);
    EXPECT_EQ(got.cost, -1);
    EXPECT_EQ(got.output, "");  // a failure is told by the empty output, -1 being a cost too
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(node.codes.empty());
    // Only the last code is compared: a root without entries reports 25 before the 30 expected
    // here.
    EXPECT_EQ(node.codes.back(), c.code);
  }
}

TEST(TranslateNumber, LongDialableNumberIsCutToTheCallersEightyCharacters) {
  const std::string front(40, 'F');
  const std::string back(39, 'B');
  // The empty prefix agrees with any number and has length 0, so no digit of the number is
  // dropped.
  PhoneTable table({{"", front + "/" + back, 3}}, 32);
  FrontDoorNode node("", "", FrontDoorNode::Closed, 0);
  table.Ready(node);
  const std::string number(40, '7');
  std::vector<char> output(81, '#');  // exactly the caller's room, so a write past it is caught
  EXPECT_EQ(node.TranslateNumber(number.c_str(), output.data(), table.index.rootPage), 3);
  const std::string got(output.data());
  // The parts have 40, 40 and 39 characters, 119 in all. The front and the number already fill the
  // 80, so nothing of the back part fits.
  EXPECT_EQ(got, (front + number + back).substr(0, 80));
}

// The cases leave the translation at different points, and the destructors of the file guards must
// close both files at each of them. The output is null throughout, which the translation has to
// accept.
TEST(TranslateNumber, OnDemandFilesAreClosedOnEveryExit) {
  const std::uint16_t onDemand = FrontDoorNode::PhoneIdxOnDemand | FrontDoorNode::PhoneFdaOnDemand;
  struct Case {
    const char* name;
    const char* number;
    // The size picks the buffer that fails, as page and record buffers differ in size. A missing
    // page buffer returns 0, a missing record buffer -1.
    std::size_t failingSize;  // 0: no allocation fails
    std::int16_t cost;
  } cases[] = {
      {"translated", "1234", 0, 4},
      {"unpublished", "-U", 0, 9},
      {"record unreadable", "5", 0, -1},
      {"no page buffer", "1234", fdn::kPhonePageSize, 0},
      {"no record buffer", "1234", fdn::kPhoneRecordSize, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneTable table({{"12", "A", 4}, {"5", "B", 1}, {"DOM", "0", 2}, {"INTL", "00", 9}},
                              32);
    // In sorted order 12 is record 1 and 5 is record 2. A length of 45 is above the 40 characters
    // of a dial text, so the record is refused after it was read.
    table.records[2].lengthOverride = 45;  // the record of key 5
    RecordingNode node(onDemand);
    table.Ready(node);
    node.codes.clear();
    const std::size_t failing = c.failingSize;
    // Installed after Ready, whose lookups need the same buffers, and removed right after the call
    // so that later cases can allocate again.
    if (failing != 0) fdn::SetAllocationFailure([failing](std::size_t s) { return s == failing; });
    EXPECT_EQ(node.TranslateNumber(c.number, nullptr, table.index.rootPage), c.cost);
    fdn::SetAllocationFailure(nullptr);
    if (failing != 0) {
      EXPECT_EQ(node.codes, std::vector<std::int16_t>{10});
    }
    EXPECT_EQ(node.phoneIdx.isOpen, 0);
    EXPECT_EQ(node.phoneData.isOpen, 0);
  }
}

// --- Through a search handle on an opened nodelist -----------------------------------------------

// A handle of the node on a record, made since the node's last open.
FDNFind FreshHandle(FrontDoorNode& node, FDNRecordRef ref) {
  // A handle is refused if its stamp is lower than the node's openTime or its owner is another
  // object; equal values pass.
  FDNFind find;
  find.owner = &node;
  find.stamp = node.openTime;
  find.recordRef = ref;
  return find;
}

TEST(TranslatePhone, OwnCostRefusalsAndCountryCode) {
  struct Case {
    const char* name;
    std::uint16_t selector;  // 0: second record layout, the country code counts
    int system;              // index into the systems below; -1: an FDNODE.FDA record past the end
    std::int16_t cost;
    const char* output;
    std::int16_t error;  // 0: none; -1: not looked at
  } cases[] = {
      {"record unreadable: its cost is unknown", 0, -1, 9, "", -1},
      {"own cost counts", 0, 0, 7, "089-1234", 0},
      {"no own cost", 0, 1, 2, "089-1234", 0},
      {"text record", 0, 2, 2, "089-1234", 0},
      {"first layout: no own cost, no country", 1, 0, 9, "", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kestrel_test::TempDir dir;
    fdtest::Nodelist list;
    fdtest::System own;
    own.address = {2, 250, 1, 0};
    own.source = fdtest::Source::NodeFda;
    own.phone = "49-89-1234";
    own.cost = 7;
    fdtest::System plain = own;
    plain.address.node = 2;
    // -2 says that the record has no cost of its own, so the DOM cost 2 is returned.
    plain.cost = -2;
    fdtest::System text = own;
    text.address.node = 3;
    // This record keeps the cost 7 of its source, but its reference is not of the FDNODE.FDA kind,
    // so the 7 must not be used.
    text.source = fdtest::Source::Raw;
    list.systems = {own, plain, text};
    list.phoneRules = {{"DOM", "0", 2}, {"INTL", "00", 9}};
    // With selector 1 there is no country code: the output is emptied, 15 is reported and the
    // translation runs on for its cost alone. No number is then domestic, which gives the INTL
    // cost 9, and the own cost 7 does not count in this layout.
    list.selector = c.selector;
    const fdtest::WrittenNodelist written = fdtest::WriteNodelist(dir.path(), list);
    const std::string directory = dir.path() + "/";
    FrontDoorNode node(directory.c_str(), directory.c_str(), 0);
    ASSERT_FALSE(node.IsClosed());
    node.ClearError();
    // Record 99 cannot be fetched, so there is no phone text. The empty number is priced like an
    // unpublished one, at the INTL cost 9, and no own cost is read because the record is not the
    // current one.
    FDNFind find =
        FreshHandle(node, c.system < 0 ? fdn::MakeRef(fdn::kRefKindNodeFda, 99)
                                       : written.refs[static_cast<std::size_t>(c.system)]);
    char output[81] = "before";
    EXPECT_EQ(node.TranslatePhone(find, output), c.cost);
    EXPECT_STREQ(output, c.output);
    if (c.error >= 0) {
      EXPECT_EQ(node.GetError(), c.error);
    }
  }
}

TEST(TranslatePhone, RefusedHandlesAndClosedNodelist) {
  kestrel_test::TempDir dir;
  fdtest::Nodelist list;
  fdtest::System system;
  system.address = {2, 250, 1, 0};
  system.phone = "49-89-1234";
  list.systems = {system};
  const fdtest::WrittenNodelist written = fdtest::WriteNodelist(dir.path(), list);
  const std::string directory = dir.path() + "/";
  FrontDoorNode node(directory.c_str(), directory.c_str(), 0);
  // Opened on the same files, so that a handle of this object differs from a good one in its owner
  // alone.
  FrontDoorNode other(directory.c_str(), directory.c_str(), 0);
  ASSERT_FALSE(node.IsClosed());

  struct Case {
    const char* name;
    FrontDoorNode* owner;
    std::int32_t stampOffset;
    bool close;
    // 13 is a stale or foreign handle, 29 a closed nodelist. When both apply the handle's code
    // wins, as the last two cases show.
    std::int16_t error;
  } cases[] = {
      {"older than the open", &node, -1, false, 13},
      {"of another nodelist", &other, 0, false, 13},
      {"no owner", nullptr, 0, false, 13},
      {"closed", &node, 0, true, 29},
      {"closed, and of another nodelist", &other, 0, true, 13},
      {"closed, and older than the open", &node, -1, true, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FDNFind find;
    find.owner = c.owner;
    find.stamp = node.openTime + c.stampOffset;
    find.recordRef = written.refs[0];
    // Nothing opens the node again, so the cases that need it open must stand before the first one
    // that closes it.
    if (c.close) node.Close();
    node.ClearError();
    char output[81] = "before";
    EXPECT_EQ(node.TranslatePhone(find, output), -1);
    EXPECT_STREQ(output, "");
    EXPECT_EQ(node.GetError(), c.error);
    // A refused call must accept a null output too, as callers may want the cost only.
    EXPECT_EQ(node.TranslatePhone(find, nullptr), -1);
  }
}

}  // namespace

namespace {

// Here the constructor's own open has to find the two defaults; no PhoneTable readies the object.
TEST(TranslatePhone, DefaultsFoundAtOpenInEveryFileMode) {
  const std::uint16_t onDemand = FrontDoorNode::PhoneIdxOnDemand | FrontDoorNode::PhoneFdaOnDemand;
  struct Case {
    const char* name;
    std::uint16_t options;
    int fanout;
    bool emptyTable;
    const char* output;
    std::int16_t cost;
    std::int16_t error;
  } cases[] = {
      {"files held, resident root", 0, 32, false, "0891-1234", 3, 0},
      {"files on demand", onDemand, 32, false, "0891-1234", 3, 0},
      {"no resident root, deep table", FrontDoorNode::NoPhoneRoot, 2, false, "0891-1234", 3, 0},
      {"on demand, deep table", onDemand, 2, false, "0891-1234", 3, 0},
      {"empty table", 0, 32, true, "49-89-1234", -1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kestrel_test::TempDir dir;
    fdtest::Nodelist list;
    fdtest::System system;
    system.address = {2, 250, 1, 0};
    system.phone = "49-89-1234";
    list.systems = {system};
    // 49-89-1234 matches the key 49-89, and its text "0891/" has an empty back part: 0891 and
    // -1234 make 0891-1234 at cost 3. The walk ends at this first record, so the "=" on 49-8 with
    // its cost 5 plays no part.
    list.phoneRules = {{"DOM", "0", 2}, {"INTL", "00", 9}, {"1", "001", 8}, {"44", "0044", 7},
                       {"49-89", "0891/", 3}, {"49-8", "=", 5}, {"49-30", "030", 1}};
    list.phoneFanout = c.fanout;
    // An empty table leaves both defaults at 0, and the translation returns the number unchanged
    // with -1 and code 25.
    list.emptyPhoneTable = c.emptyTable;
    const fdtest::WrittenNodelist written = fdtest::WriteNodelist(dir.path(), list);
    const std::string directory = dir.path() + "/";
    FrontDoorNode node(directory.c_str(), directory.c_str(), c.options, 0);
    ASSERT_FALSE(node.IsClosed());
    EXPECT_EQ(node.domDefault != 0, !c.emptyTable);
    EXPECT_EQ(node.intlDefault != 0, !c.emptyTable);
    if (!c.emptyTable) {
      EXPECT_NE(node.domDefault, node.intlDefault);
    }
    node.ClearError();
    FDNFind find = FreshHandle(node, written.refs[0]);
    char output[81] = "before";
    EXPECT_EQ(node.TranslatePhone(find, output), c.cost);
    EXPECT_STREQ(output, c.output);
    EXPECT_EQ(node.GetError(), c.error);
    // A file held since the open must still be open after the translation, and one opened on
    // demand must be closed again. The guard closes only what it opened itself.
    EXPECT_EQ(node.phoneIdx.isOpen, (c.options & FrontDoorNode::PhoneIdxOnDemand) ? 0 : 1);
    EXPECT_EQ(node.phoneData.isOpen, (c.options & FrontDoorNode::PhoneFdaOnDemand) ? 0 : 1);
  }
}

}  // namespace
