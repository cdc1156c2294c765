// The writer of large lists: the same files, byte for byte, as the writer of small lists, and the
// refusal of text files past the 24-bit offsets of record references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "nodelist/layout.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace fdtest {
namespace {

using kestrel_test::ReadFile;
using kestrel_test::TempDir;

// Systems of every source, in address order, with texts as both writers take them.
struct Lists {
  Nodelist small;
  LargeNodelist large;
  std::vector<std::string> texts;
};

Lists MakeLists(std::size_t count) {
  Lists lists;
  lists.texts.reserve(count);
  const Source sources[] = {Source::Raw, Source::PointPvt, Source::NodeFda, Source::NetPvt};
  for (std::size_t i = 0; i < count; ++i) {
    System s;
    s.address = {static_cast<std::uint16_t>(1 + i / 60000),
                 static_cast<std::uint16_t>(i / 300 % 200), static_cast<std::uint16_t>(i / 3 % 100),
                 static_cast<std::uint16_t>(i % 3)};
    s.source = sources[i % 4];
    s.systemName = "System_" + std::to_string(i);
    s.sysop = "Sysop_" + std::to_string(i % 97) + (i % 5 == 0 ? "_Longer_Than_Fifteen" : "");
    s.speed = 2400 + static_cast<std::uint32_t>(i % 3);
    if (i % 2 == 0) s.flags.clear();
    lists.small.systems.push_back(s);
    std::string text = s.systemName + "," + s.location + "," + s.sysop + "," + s.phone + "," +
                       std::to_string(s.speed);
    if (!s.flags.empty()) text += "," + s.flags;
    lists.texts.push_back(text);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const System& s = lists.small.systems[i];
    lists.large.systems.push_back({s.address, s.source, lists.texts[i]});
  }
  return lists;
}

TEST(LargeNodelist, WritesTheSameFilesAsTheWriterOfSmallLists) {
  for (std::size_t count : {0, 1, 32, 33, 1123, 40000}) {
    SCOPED_TRACE(count);
    const Lists lists = MakeLists(count);
    TempDir small;
    TempDir large;
    const WrittenNodelist a = WriteNodelist(small.path(), lists.small);
    const WrittenNodelist b = WriteLargeNodelist(large.path(), lists.large);
    EXPECT_EQ(a.nodelistDepth, b.nodelistDepth);
    EXPECT_EQ(a.userlistDepth, b.userlistDepth);
    for (const char* name : {"NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX", "PHONE.FDA", "FDNODE.FDA",
                             "NODELIST.001", "FDNET.PVT", "FDPOINT.PVT"}) {
      EXPECT_TRUE(ReadFile(small / name) == ReadFile(large / name)) << name;
    }
  }
}

TEST(LargeNodelist, RefusesTextFilesPastTheOffsetsOfAReferenceAndUnorderedSystems) {
  const std::string big(kTextFileLimit, 'x');
  LargeNodelist list;
  list.systems = {{{2, 2, 1, 0}, Source::Raw, "a,b,c,d,300"},
                  {{2, 2, 1, 1}, Source::PointPvt, big}};
  TempDir dir;
  try {
    WriteLargeNodelist(dir.path(), list);
    ADD_FAILURE() << "no refusal";
  } catch (const std::length_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "FDPOINT.PVT would pass 16777216 bytes, the most a 24-bit record reference can "
              "address");
  }
  list.systems[1].source = Source::NodeFda;  // a record number is no offset
  EXPECT_NO_THROW(WriteLargeNodelist(dir.path(), list));

  std::swap(list.systems[0], list.systems[1]);
  EXPECT_THROW(WriteLargeNodelist(dir.path(), list), std::invalid_argument);
}

// A kept text is written as it is, each reference the offset of its system's fields in it; fields
// from elsewhere and offsets past the 24 bits are refused.
TEST(LargeNodelist, KeptTextsAreWrittenAsGivenWithReferencesIntoThem) {
  const std::string raw = ";A comment\nZone,2,Z,T,Zed,-,9600\r\nPvt,7,N,T,Ned,-,2400,XA\r\n\x1a";
  const std::string points = "Boss,2:2/7\n,1,P,T,Pam,-,300\n";
  LargeNodelist list;
  list.systems = {{{2, 2, 0, 0}, Source::Raw, std::string_view(raw).substr(19, 14)},
                  {{2, 2, 7, 0}, Source::Raw, std::string_view(raw).substr(42, 20)},
                  {{2, 2, 7, 1}, Source::PointPvt, std::string_view(points).substr(14, 14)}};
  list.rawText = raw;
  list.pointPvtText = points;
  list.domesticDial = "9-0";
  list.internationalDial = "9-00";
  TempDir dir;
  WriteLargeNodelist(dir.path(), list);
  const auto text = [](const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(text(ReadFile(dir / "NODELIST.001")), raw);
  EXPECT_EQ(text(ReadFile(dir / "FDPOINT.PVT")), points);
  const std::vector<std::uint8_t> index = ReadFile(dir / "NODELIST.FDX");
  const std::uint32_t refs[] = {19, 42, 0x20000000 | 14};
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t* entry = &index[fdn::kNodelistPageSize + 5 + 23 * i];
    EXPECT_EQ(entry[0] | entry[1] << 8 | entry[2] << 16 | std::uint32_t{entry[3]} << 24, refs[i]);
  }
  const std::string phoneData = text(ReadFile(dir / "PHONE.FDA"));
  EXPECT_EQ(phoneData.substr(49 + 4, 4),
            "\x03"
            "9-0");
  EXPECT_EQ(phoneData.substr(98 + 4, 5),
            "\x04"
            "9-00");

  const std::string copy = raw;
  list.systems[1].fields = std::string_view(copy).substr(42, 20);
  EXPECT_THROW(WriteLargeNodelist(dir.path(), list), std::invalid_argument);
  list.systems[1].fields = std::string_view(raw.data() + 42, raw.size() - 41);  // a byte past
  EXPECT_THROW(WriteLargeNodelist(dir.path(), list), std::invalid_argument);

  const std::string big(kTextFileLimit + 10, 'x');
  LargeNodelist far;
  far.systems = {{{2, 2, 0, 0}, Source::Raw, std::string_view(big).substr(kTextFileLimit, 5)}};
  far.rawText = big;
  EXPECT_THROW(WriteLargeNodelist(dir.path(), far), std::length_error);
  far.systems[0].fields = std::string_view(big).substr(kTextFileLimit - 1, 5);
  EXPECT_NO_THROW(WriteLargeNodelist(dir.path(), far));
}

// A file written piece by piece, small and large (written behind the caller), with a seek back
// into it and past its end: the bytes read back are the bytes given, and a gap reads as zeros.
TEST(OutputFile, PiecesSeeksAndGapsComeOutAsGiven) {
  kestrel_test::TempDir dir;
  for (std::size_t size : {std::size_t{10}, std::size_t{3 * 1024 * 1024 + 17}}) {
    std::vector<std::uint8_t> expected(size);
    for (std::size_t i = 0; i < size; ++i) expected[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const std::string path = dir / "OUT.BIN";
    OutputFile out(path);
    for (std::size_t at = 0; at < size; at += 1000) {
      out.Write(expected.data() + at, std::min<std::size_t>(1000, size - at));
    }
    out.Seek(3);
    const std::uint8_t patch[] = {1, 2, 3};
    out.Write(patch, sizeof patch);
    out.Seek(size + 5);
    out.Write(patch, 1);
    out.Close();
    std::copy(std::begin(patch), std::end(patch), expected.begin() + 3);
    expected.resize(size + 5, 0);
    expected.push_back(1);
    EXPECT_EQ(kestrel_test::ReadFile(path), expected) << size;
  }
}

// A file given the file it is to replace: the same bytes, in pieces small or large (compared
// behind the caller), write nothing and leave no new file; any other bytes come out as given,
// whether they differ in a later piece, end early, go on past the kept file, or follow a seek.
TEST(OutputFile, TheKeptFileIsComparedWithAndOnlyADifferentFileIsWritten) {
  const std::size_t size = 3 * 128 * 1024 + 5;  // more than the pieces behind the caller
  std::vector<std::uint8_t> kept(size);
  for (std::size_t i = 0; i < size; ++i) kept[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
  struct Case {
    const char* what;
    std::size_t chunk;                // the size of each Write
    std::vector<std::uint8_t> given;  // the bytes written
    std::size_t seekAt = 0;           // 0: no seek; else a Seek to here after all is given
    bool same;
  };
  std::vector<std::uint8_t> late = kept;
  late[size - 2] ^= 1;
  std::vector<std::uint8_t> longer = kept;
  longer.push_back(9);
  const std::vector<Case> cases = {
      {"the same, in small writes", 1000, kept, 0, true},
      {"the same, in one write", size, kept, 0, true},
      {"the same, with a seek to where it stands", 4096, kept, size, true},
      {"a byte that differs near the end", 4096, late, 0, false},
      {"shorter", 4096, std::vector<std::uint8_t>(kept.begin(), kept.begin() + 200000), 0, false},
      {"longer", 4096, longer, 0, false},
      {"empty", 4096, {}, 0, false},
  };
  kestrel_test::TempDir dir;
  const std::string keptPath = dir / "KEPT.BIN";
  WriteFile(keptPath, kept);
  for (const Case& c : cases) {
    const std::string path = dir / "NEW.BIN";
    OutputFile out(path, keptPath);
    for (std::size_t at = 0; at < c.given.size(); at += c.chunk) {
      out.Write(c.given.data() + at, std::min(c.chunk, c.given.size() - at));
    }
    if (c.seekAt != 0) out.Seek(c.seekAt);
    out.Close();
    EXPECT_EQ(out.SameAsKept(), c.same) << c.what;
    EXPECT_EQ(std::filesystem::exists(path), !c.same) << c.what;
    if (!c.same) {
      EXPECT_EQ(kestrel_test::ReadFile(path), c.given) << c.what;
    }
    EXPECT_EQ(kestrel_test::ReadFile(keptPath), kept) << c.what;
  }
  // A seek back ends the comparison: the bytes before it are copied from the kept file.
  OutputFile patched(dir / "NEW.BIN", keptPath);
  patched.Write(kept.data(), 300000);
  patched.Seek(7);
  const std::uint8_t patch[] = {1, 2};
  patched.Write(patch, sizeof patch);
  patched.Close();
  std::vector<std::uint8_t> expected(kept.begin(), kept.begin() + 300000);
  std::copy(std::begin(patch), std::end(patch), expected.begin() + 7);
  EXPECT_FALSE(patched.SameAsKept());
  EXPECT_EQ(kestrel_test::ReadFile(dir / "NEW.BIN"), expected);
  // A kept file that is not there is no comparison.
  OutputFile alone(dir / "ALONE.BIN", dir / "NONE.BIN");
  alone.Write(kept.data(), 10);
  alone.Close();
  EXPECT_FALSE(alone.SameAsKept());
  EXPECT_EQ(kestrel_test::ReadFile(dir / "ALONE.BIN"),
            std::vector<std::uint8_t>(kept.begin(), kept.begin() + 10));
}

// A record put from its fields is the record NodeRecordOfFields makes of them, whatever the
// fields hold, and in any order of record numbers.
TEST(NodeDataFile, RecordsPutFromFieldsAreThoseMadeOfTheFields) {
  const std::string longText(50, 'x');
  const std::vector<std::string> fields = {
      "System_One,Some_Town,Anna_Zoner,49-30-5550000,33600,CM,XA",
      longText + "," + longText + "," + longText + "," + longText,
      "Only_A_Name",
      "",
      "a,,b,",
      "_,__,___,____,9600",
  };
  kestrel_test::TempDir dir;
  NodeDataFile made(dir / "MADE.FDA");
  NodeDataFile put(dir / "PUT.FDA");
  const std::uint32_t order[] = {0, 1, 2, 5, 4, 3};
  for (std::uint32_t record : order) {
    made.Put(record, NodeRecordOfFields(fields[record]));
    put.PutFields(record, fields[record]);
  }
  made.Close();
  put.Close();
  EXPECT_EQ(kestrel_test::ReadFile(dir / "PUT.FDA"), kestrel_test::ReadFile(dir / "MADE.FDA"));
}

#ifdef __linux__
// Writes that fail behind the caller are thrown all the same: /dev/full takes nothing.
TEST(OutputFile, AFailedWriteBehindTheCallerIsThrown) {
  EXPECT_THROW(
      {
        OutputFile out("/dev/full");
        const std::vector<char> piece(64 * 1024, 'x');
        for (int i = 0; i < 64; ++i) out.Write(piece.data(), piece.size());
        out.Close();
      },
      std::runtime_error);
}
#endif

}  // namespace
}  // namespace fdtest
