// The writer of large lists: the same files, byte for byte, as the writer of small lists, and the
// refusal of text files past the 24-bit offsets of record references.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace fdtest
