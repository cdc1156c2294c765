#include "app/watched_nodelist.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "nodelist/layout.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

// Errors of the open are not faults; once watched, the first error is kept with its file as it
// stood then, and later ones do not replace it.
TEST(WatchedNodelist, KeepsTheFirstErrorAfterTheOpen) {
  kestrel_test::TempDir dir;
  fdtest::Nodelist list;
  fdtest::System point;
  point.address = {2, 250, 101, 1};
  point.source = fdtest::Source::PointPvt;
  list.systems = {point};
  list.omit = {"FDPOINT.PVT"};
  const std::vector<std::uint32_t> refs = fdtest::WriteNodelist(dir.path(), list).refs;

  WatchedNodelist nodelist;
  nodelist.SetNodelistDir((dir.path() + "/").c_str());
  ASSERT_EQ(nodelist.Open(), 1);
  EXPECT_EQ(nodelist.GetError(), FrontDoorNode::PointPvtMissing);
  EXPECT_FALSE(nodelist.Faulted());

  nodelist.StartWatching();
  FDNFind find;
  find.owner = &nodelist;
  find.recordRef = refs[0];
  EXPECT_STREQ(find.SysopName(), "");
  ASSERT_TRUE(nodelist.Faulted());
  EXPECT_EQ(nodelist.FaultCode(), FrontDoorNode::PointPvtUnavailable);
  EXPECT_EQ(std::string(nodelist.FaultPath()), dir.path() + "/FDPOINT.PVT");
  EXPECT_EQ(nodelist.FaultFileError(), ENOENT);

  find.recordRef = fdn::MakeRef(0x02, 1);  // a kind that names no file
  find.SysopName();
  EXPECT_EQ(nodelist.GetError(), FrontDoorNode::BadRecord);
  EXPECT_EQ(nodelist.FaultCode(), FrontDoorNode::PointPvtUnavailable);
}

}  // namespace
