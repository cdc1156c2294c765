// A whole directory written from a list of systems, checked file by file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace fdtest {
namespace {

using kestrel_test::ReadFile;
using kestrel_test::TempDir;

// Writes directories from short lists and compares the files read back with texts, offsets and
// entries spelled out here. InOrder walks an index file of any of the three kinds through its
// child pages and hands over the entries in key order, so one walk checks both the tree and its
// contents. The references WriteNodelist returns are first matched with positions in the text
// files and then serve as the expected values for the indexes. Sample supplies the mixed list for
// the tests of file contents and file names.
std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Reads a text stored as a length byte followed by its characters. The offset is that of the
// length byte.
std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(&bytes[offset + 1]), bytes[offset]);
}

// The four numbers of an address are stored high byte first, unlike the references and page
// numbers, which are read low byte first.
Address AddressAt(const std::uint8_t* p) {
  return {fdn::GetBE16(p), fdn::GetBE16(p + 2), fdn::GetBE16(p + 4), fdn::GetBE16(p + 6)};
}

// Calls visit with the start of every entry of the index file in key order.
void InOrder(const std::vector<std::uint8_t>& file, std::size_t pageSize, std::size_t entrySize,
             const std::function<void(const std::uint8_t*)>& visit) {
  std::function<void(std::uint32_t, int)> walk = [&](std::uint32_t page, int depth) {
    // The limit ends the walk if damaged child links form a loop. A failed assertion leaves just
    // this call of the lambda, so its callers go on.
    ASSERT_LT(depth, 20);
    ASSERT_LE((page + 1) * pageSize, file.size());
    const std::uint8_t* p = &file[page * pageSize];
    // A left child of 0 marks a leaf. In other pages this child holds the keys before the first
    // entry, and bytes 4 to 7 of an entry name the page with the keys that follow it.
    const std::uint32_t left = fdn::GetLE32(p + fdn::kPageLeftChild);
    if (left != 0) walk(left, depth + 1);
    for (int i = 0; i < p[fdn::kPageCount]; ++i) {
      const std::uint8_t* entry = p + fdn::kPageEntries + i * entrySize;
      visit(entry);
      if (left != 0) walk(fdn::GetLE32(entry + 4), depth + 1);
    }
  };
  const std::uint32_t root = fdn::GetLE32(&file[fdn::kHeaderRootPage]);
  // Page 0 is the header, so a root of 0 means an empty tree and there is nothing to visit.
  if (root != 0) walk(root, 1);
}

// Fields not given here keep the defaults of System, which is why the expected lines repeat
// "Some_System" and "-Unpublished-".
System Make(Address address, Source source, std::string sysop) {
  System s;
  s.address = address;
  s.source = source;
  s.sysop = std::move(sysop);
  return s;
}

// Systems in no particular order, one of each kind of line and source.
Nodelist Sample() {
  Nodelist list;
  // The point 2:250/101.2 comes before its node, and both sysop names give the same key, so the
  // user list comes out right only if the address decides between them.
  list.systems = {
      Make({2, 250, 101, 2}, Source::PointPvt, "joe_sysop"),
      Make({2, 250, 101, 0}, Source::Raw, "Joe_Sysop"),
      Make({1, 100, 5, 0}, Source::NodeFda, "Fda_Sysop"),
      Make({2, 2, 0, 0}, Source::Raw, "Zone_Coord"),
      Make({2, 999, 1, 0}, Source::NetPvt, "Private_Net"),
      Make({2, 250, 0, 0}, Source::Raw, "Host_Coord"),
      Make({2, 250, 101, 1}, Source::PointPvt, "Ann_Point"),
      Make({2, 250, 102, 0}, Source::Raw, "Not_Indexed"),
  };
  // Without flags the line must end at the speed, with no comma after it.
  list.systems[0].flags = "";
  list.systems[0].speed = 2400;
  list.systems[1].systemName = "Sys_Name";
  list.systems[1].phone = "49-89-1234";
  list.systems[2].systemName = "Fda_System";
  list.systems[2].location = "Fda_Town";
  list.systems[2].cost = 7;
  list.systems[2].modemFlags = 0x11;
  list.systems[2].speedCode = 6;
  // This system stays in the nodelist index and its text file, while the last one, left out of the
  // nodelist index, stays in the user list. Each index is thus seen to follow its own switch.
  list.systems[4].inUserlist = false;
  list.systems[7].inNodelistIndex = false;
  // Given out of order, with one prefix that begins another, to show the sorting.
  list.phoneRules = {{"INTL", "00", 9}, {"49-89", "=", 1}, {"DOM", "0", 2}, {"1", "00-1", 9},
                     {"49", "0", 2}};
  list.extension = "123";
  list.selector = 0;
  list.countryCode = 49;
  return list;
}

TEST(NodelistDirectory, FileByFile) {
  TempDir dir;
  const Nodelist list = Sample();
  // The directory "nl" does not exist yet, so the writer has to create it.
  const WrittenNodelist written = WriteNodelist(dir / "nl", list);
  ASSERT_EQ(written.refs.size(), list.systems.size());
  const auto ref = [&](std::size_t i) { return written.refs[i]; };

  // The text files: address order, CR LF, the reference at the system name.
  const std::string raw = AsText(ReadFile(dir / "nl/NODELIST.123"));
  EXPECT_EQ(raw,
            "Zone,2,Some_System,Some_Town,Zone_Coord,-Unpublished-,9600,CM,XA\r\n"
            "Host,250,Some_System,Some_Town,Host_Coord,-Unpublished-,9600,CM,XA\r\n"
            ",101,Sys_Name,Some_Town,Joe_Sysop,49-89-1234,9600,CM,XA\r\n"
            ",102,Some_System,Some_Town,Not_Indexed,-Unpublished-,9600,CM,XA\r\n");
  // The length of "Zone,2,", the head in front of the first system name.
  EXPECT_EQ(ref(3), 7u);
  EXPECT_EQ(ref(1), raw.find("Sys_Name"));
  EXPECT_EQ(ref(5) >> 24, 0u);
  EXPECT_EQ(raw.substr(ref(5) & fdn::kRefPositionMask, 12), "Some_System,");
  const std::string points = AsText(ReadFile(dir / "nl/FDPOINT.PVT"));
  EXPECT_EQ(points,
            ",1,Some_System,Some_Town,Ann_Point,-Unpublished-,9600,CM,XA\r\n"
            ",2,Some_System,Some_Town,joe_sysop,-Unpublished-,2400\r\n");
  // The head ",1," takes three bytes, so the name starts at offset 3; 0x20 is the kind for
  // FDPOINT.PVT.
  EXPECT_EQ(ref(6), fdn::MakeRef(0x20, 3));
  EXPECT_EQ(ref(0), fdn::MakeRef(0x20, static_cast<std::uint32_t>(points.find(",2,") + 3)));
  EXPECT_EQ(AsText(ReadFile(dir / "nl/FDNET.PVT")),
            ",1,Some_System,Some_Town,Private_Net,-Unpublished-,9600,CM,XA\r\n");
  EXPECT_EQ(ref(4), fdn::MakeRef(0x10, 3));

  // FDNODE.FDA: the one NodeFda system as record 0, underscores read as blanks.
  const auto fda = ReadFile(dir / "nl/FDNODE.FDA");
  // The size of one record: the NodeFda system is the only one that goes to this file.
  ASSERT_EQ(fda.size(), 178u);
  // Kind 1 in the top byte and record number 0 below it.
  EXPECT_EQ(ref(2), 0x01000000u);
  EXPECT_EQ(fdn::GetLE16(&fda[17]), 7);
  EXPECT_EQ(fdn::GetLE32(&fda[19]), 0x11u);
  EXPECT_EQ(fda[23], 6);
  EXPECT_EQ(TextAt(fda, 24), "Fda System");
  EXPECT_EQ(TextAt(fda, 55), "-Unpublished-");
  EXPECT_EQ(TextAt(fda, 96), "Fda Town");
  EXPECT_EQ(TextAt(fda, 137), "Fda Sysop");

  // NODELIST.FDX: header, then every indexed system by address with its reference.
  const auto fdx = ReadFile(dir / "nl/NODELIST.FDX");
  // The page size: 5 bytes ahead of the entries and room for 32 entries of 23 bytes, 5 + 32 * 23 =
  // 741. In the same way 1061 is 5 + 32 * 33 and 933 is 5 + 32 * 29.
  EXPECT_EQ(fdn::GetLE32(&fdx[12]), 741u);
  EXPECT_EQ(TextAt(fdx, 256), "123");
  EXPECT_EQ(fdx[260], 2);
  EXPECT_EQ(fdn::GetLE16(&fdx[272]), 0);
  EXPECT_EQ(fdn::GetLE16(&fdx[274]), 49);
  std::vector<std::pair<Address, std::uint32_t>> nodes;
  InOrder(fdx, 741, 23, [&](const std::uint8_t* e) {
    nodes.push_back({AddressAt(e + 9), fdn::GetLE32(e)});
  });
  // Seven of the eight systems: 2:250/102 has its line in the raw nodelist but no entry here.
  const std::vector<std::pair<Address, std::uint32_t>> expectedNodes = {
      {{1, 100, 5, 0}, ref(2)},   {{2, 2, 0, 0}, ref(3)},       {{2, 250, 0, 0}, ref(5)},
      {{2, 250, 101, 0}, ref(1)}, {{2, 250, 101, 1}, ref(6)},   {{2, 250, 101, 2}, ref(0)},
      {{2, 999, 1, 0}, ref(4)},
  };
  EXPECT_EQ(nodes, expectedNodes);
  EXPECT_EQ(written.nodelistDepth, 1);

  // USERLIST.FDX: by name key (blanks for underscores), then address.
  const auto users = ReadFile(dir / "nl/USERLIST.FDX");
  EXPECT_EQ(fdn::GetLE32(&users[12]), 1061u);
  std::vector<std::tuple<NameKey, Address, std::uint32_t>> userEntries;
  InOrder(users, 1061, 33, [&](const std::uint8_t* e) {
    NameKey key;
    std::copy(e + 8, e + 24, key.begin());
    userEntries.push_back({key, AddressAt(e + 24), fdn::GetLE32(e)});
  });
  // The system 2:999/1 is missing, as inUserlist is false for it. The two equal keys stand in
  // address order, the node before its point.
  const std::vector<std::tuple<NameKey, Address, std::uint32_t>> expectedUsers = {
      {MakeNameKey("Ann Point"), {2, 250, 101, 1}, ref(6)},
      {MakeNameKey("Fda Sysop"), {1, 100, 5, 0}, ref(2)},
      {MakeNameKey("Host Coord"), {2, 250, 0, 0}, ref(5)},
      {MakeNameKey("JOE SYSOP"), {2, 250, 101, 0}, ref(1)},
      {MakeNameKey("JOE SYSOP"), {2, 250, 101, 2}, ref(0)},
      {MakeNameKey("Not Indexed"), {2, 250, 102, 0}, ref(7)},
      {MakeNameKey("Zone Coord"), {2, 2, 0, 0}, ref(3)},
  };
  EXPECT_EQ(userEntries, expectedUsers);

  // PHONE.FDX and PHONE.FDA: prefixes in byte order, each leading to its rule's record.
  const auto phoneIdx = ReadFile(dir / "nl/PHONE.FDX");
  const auto phoneData = ReadFile(dir / "nl/PHONE.FDA");
  EXPECT_EQ(fdn::GetLE32(&phoneIdx[12]), 933u);
  // Five rules and the filler, in records of 49 bytes.
  ASSERT_EQ(phoneData.size(), 6u * 49);
  EXPECT_EQ(phoneData[4], 0) << "record 0 is a filler";
  std::vector<std::tuple<std::string, std::string, std::int16_t>> rules;
  InOrder(phoneIdx, 933, 29, [&](const std::uint8_t* e) {
    const std::uint32_t record = fdn::GetLE32(e);
    ASSERT_GT(record, 0u);
    ASSERT_LT(record, 6u);
    // Within a record the dial text has its length at byte 4 and up to 40 characters from byte 5,
    // so the cost follows at 45.
    const std::uint8_t* r = &phoneData[record * 49];
    rules.push_back({TextAt(phoneIdx, static_cast<std::size_t>(e + 8 - phoneIdx.data())),
                     std::string(reinterpret_cast<const char*>(r + 5), r[4]),
                     static_cast<std::int16_t>(fdn::GetLE16(r + 45))});
  });
  const std::vector<std::tuple<std::string, std::string, std::int16_t>> expectedRules = {
      {"1", "00-1", 9}, {"49", "0", 2}, {"49-89", "=", 1}, {"DOM", "0", 2}, {"INTL", "00", 9},
  };
  EXPECT_EQ(rules, expectedRules);
}

TEST(NodelistDirectory, PhoneTableDefaultsAndEmptyTable) {
  TempDir dir;
  Nodelist list;
  // One system with default values and no phone rules, which makes the writer fall back on its own
  // two rules.
  list.systems = {System{}};
  WriteNodelist(dir / "a", list);
  const auto idx = ReadFile(dir / "a/PHONE.FDX");
  const auto data = ReadFile(dir / "a/PHONE.FDA");
  std::vector<std::pair<std::string, std::string>> rules;
  InOrder(idx, 933, 29, [&](const std::uint8_t* e) {
    const std::uint8_t* r = &data[fdn::GetLE32(e) * 49];
    rules.push_back({std::string(reinterpret_cast<const char*>(e + 9), e[8]),
                     std::string(reinterpret_cast<const char*>(r + 5), r[4])});
    EXPECT_EQ(fdn::GetLE16(r + 45), 0);
  });
  EXPECT_EQ(rules, (std::vector<std::pair<std::string, std::string>>{{"DOM", "0"},
                                                                      {"INTL", "00"}}));

  // The rule is given as well to show that the empty table takes precedence over it.
  list.emptyPhoneTable = true;
  list.phoneRules = {{"49", "0", 2}};
  const WrittenNodelist written = WriteNodelist(dir / "b", list);
  const auto empty = ReadFile(dir / "b/PHONE.FDX");
  // No root page, though the header still states the page size.
  EXPECT_EQ(fdn::GetLE32(&empty[8]), 0u);
  EXPECT_EQ(fdn::GetLE32(&empty[12]), 933u);
  EXPECT_EQ(written.phoneDepth, 0);
}

TEST(NodelistDirectory, OmittedFilesAndLowerCaseNames) {
  TempDir dir;
  Nodelist list = Sample();
  // Names in both cases are matched, even though the files would be written in lower case. Three
  // of the eight files are left out, and five remain.
  list.omit = {"fdnode.fda", "NODELIST.123", "USERLIST.FDX"};
  list.lowerCaseNames = true;
  WriteNodelist(dir / "x/y", list);
  std::set<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(dir / "x/y")) {
    names.insert(file.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"nodelist.fdx", "phone.fdx", "phone.fda", "fdnet.pvt",
                                          "fdpoint.pvt"}));
}

TEST(NodelistDirectory, SmallFanoutsGiveDeepTrees) {
  TempDir dir;
  Nodelist list;
  for (std::uint16_t node = 1; node <= 243; ++node) {
    System s;
    s.address = {2, 250, node, 0};
    // Subtracting from 1000 gives 757 to 999. With three digits throughout, text order equals
    // number order, and the user list runs opposite to the addresses.
    s.sysop = "Sysop_" + std::to_string(1000 - node);
    list.systems.push_back(s);
  }
  list.nodelistFanout = 2;
  list.userlistFanout = 3;
  list.phoneFanout = 2;
  list.phoneRules = {{"1", "1", 0}, {"2", "2", 0}, {"3", "3", 0}};
  const WrittenNodelist written = WriteNodelist(dir.path(), list);
  // With two entries and three children to a page, five levels hold at most 3^5 - 1 = 242 entries,
  // so 243 need a sixth. With three entries to a page, three levels hold 63 and four hold 255. The
  // three phone rules are one too many for a single page of two.
  EXPECT_EQ(written.nodelistDepth, 6);
  EXPECT_EQ(written.userlistDepth, 4);
  EXPECT_EQ(written.phoneDepth, 2);
  std::vector<std::uint16_t> nodes;
  // The address starts at byte 9 of an entry, and the node is its third number, at byte 13.
  InOrder(ReadFile(dir / "NODELIST.FDX"), 741, 23,
          [&](const std::uint8_t* e) { nodes.push_back(fdn::GetBE16(e + 13)); });
  ASSERT_EQ(nodes.size(), 243u);
  EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
  std::vector<std::uint32_t> userRefs;
  InOrder(ReadFile(dir / "USERLIST.FDX"), 1061, 33,
          [&](const std::uint8_t* e) { userRefs.push_back(fdn::GetLE32(e)); });
  ASSERT_EQ(userRefs.size(), 243u);
  // Sysop_757 (node 243) sorts first, so references descend in key order.
  EXPECT_TRUE(std::is_sorted(userRefs.rbegin(), userRefs.rend()));
}

TEST(NodelistDirectory, RefusesTextOffsetsBeyondTheReference) {
  TempDir dir;
  Nodelist list;
  list.systems.resize(2);
  list.systems[0].address = {2, 250, 1, 0};
  // The first line starts its name at offset 3 and is accepted, but its length pushes the second
  // line past the largest offset.
  list.systems[0].systemName = std::string(fdn::kRefPositionMask, 'n');
  list.systems[1].address = {2, 250, 2, 0};
  EXPECT_THROW(WriteNodelist(dir.path(), list), std::length_error);
  // The raw file still runs past the limit here, which is allowed because no reference points
  // beyond it.
  list.systems[1].source = Source::NetPvt;  // a file of its own, offsets from 0 again
  const WrittenNodelist written = WriteNodelist(dir.path(), list);
  EXPECT_EQ(written.refs[1], fdn::MakeRef(0x10, 3));
}

TEST(NodelistDirectory, RefusesTextsThatDoNotFitTheirFields) {
  TempDir dir;
  // The longest texts that fit, 20 and 40 characters, and an empty extension are accepted. Each
  // refused case goes one character over a single limit, so the exception can be traced to that
  // field.
  const struct {
    std::string extension;
    PhoneRule rule;
    bool fits;
  } cases[] = {
      {"123", {std::string(20, '1'), std::string(40, 'd'), 0}, true},
      {"", {"1", "1", 0}, true},
      {"1234", {"1", "1", 0}, false},
      {"123", {std::string(21, '1'), "1", 0}, false},
      {"123", {"1", std::string(41, 'd'), 0}, false},
  };
  for (const auto& c : cases) {
    Nodelist list;
    list.systems = {System{}};
    list.extension = c.extension;
    list.phoneRules = {c.rule};
    if (c.fits) {
      EXPECT_NO_THROW(WriteNodelist(dir.path(), list)) << c.extension << " " << c.rule.prefix;
    } else {
      EXPECT_THROW(WriteNodelist(dir.path(), list), std::invalid_argument)
          << c.extension << " " << c.rule.prefix;
    }
  }
}

}  // namespace
}  // namespace fdtest
