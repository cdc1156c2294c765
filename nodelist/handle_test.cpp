// Positions of search handles: from a handle's path to 32 bits and back to the entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "nodelist/allocation.h"
#include "test_support/search_fixture.h"
#include "platform/platform.h"

namespace {

using kestrel_test::N;
using kestrel_test::NodePage;
using kestrel_test::SearchDir;
using kestrel_test::U;
using kestrel_test::UserPage;

// NODELIST.FDX with its root on page 17, a leaf of four entries; pages 1 to 16 are fillers.
// USERLIST.FDX with its root on page 2.
struct PositionDir {
  PositionDir() {
    // Sixteen one-entry fillers take pages 1 to 16, so the page pushed after them becomes page 17,
    // the root named below.
    std::vector<NodePage> pages(16, NodePage{.entries = {N(9, 9, 9)}});
    fdtest::NodeEntry last = N(2, 280, 1, 4);
    // Negative values and one above 255 show whether the fill keeps the sign and the full width of
    // these fields.
    last.extraWord1 = -2;
    last.extraWord2 = 300;
    last.extraByte = -1;
    pages.push_back({.entries = {N(2, 280, 1), N(2, 280, 1, 1), N(2, 280, 1, 2), last}});
    dir.SetNodelistPages(pages, 17);
    dir.SetUserlistPages({{.entries = {U("Filler", 1)}}, {.entries = {U("Ab Cd", 7)}}}, 2);
  }
  SearchDir dir;
};

TEST(Position, OfEntryThreeOnPageSeventeenAndOfAUserlistEntry) {
  PositionDir p;
  auto node = p.dir.Open();
  ASSERT_FALSE(node->IsClosed());
  FDNFind find;
  ASSERT_EQ(node->FindNode(find, 2, 280, 1, 4), 0);
  // Tag 0xFF, page 17 as 0x0011 and slot 3, the fourth entry on its page.
  EXPECT_EQ(find.Position(), 0xFF001103u);
  // The same handle is searched again, so its kind and path must now be those of the name index:
  // tag 0xFE, page 2, slot 0.
  ASSERT_EQ(node->FindSysop(find, "Ab Cd"), 0);
  EXPECT_EQ(find.Position(), 0xFE000200u);
}

TEST(Position, HandlesWithoutAnEntryOnTheirPathGiveZero) {
  FDNFind fresh;
  EXPECT_EQ(fresh.Position(), 0u);
  struct Case {
    std::int16_t depth;
    std::uint32_t page;
    std::int16_t slot;
  };
  // Each case breaks one condition of Position. Page 70000 is 0x11170 and would spill into the tag
  // byte; slot 300 is 0x12C and would spill into the page bits.
  for (const Case& c : std::vector<Case>{
           {0, 5, 1}, {6, 5, 1}, {-1, 5, 1}, {1, 70000, 1}, {1, 5, -1}, {1, 5, 300}}) {
    FDNFind find;
    find.kind = FDNFind::NodeKind;
    find.depth = c.depth;
    find.pathPage[0] = c.page;
    find.pathSlot[0] = c.slot;
    EXPECT_EQ(find.Position(), 0u) << c.depth << " " << c.page << " " << c.slot;
  }
}

TEST(SetPosition, FillsTheHandleFromTheEntryAndLeavesItAtItsEnd) {
  PositionDir p;
  std::int64_t now = 5000;
  // The clock reads now by reference, so assigning to now later moves the time that the next call
  // stamps.
  platform::SetClock([&now] { return now; });
  auto node = p.dir.Open();
  FDNFind find;
  // A new handle starts with atEnd at 1; clearing it lets the check below prove that SetPosition
  // sets it.
  find.atEnd = 0;
  ASSERT_EQ(find.SetPosition(0xFF001103u, *node), 1);
  EXPECT_EQ(kestrel_test::AddressOf(find), (fdtest::Address{2, 280, 1, 4}));
  EXPECT_EQ(find.recordRef, kestrel_test::RefFor({2, 280, 1, 4}));
  EXPECT_EQ(find.extraWord1, -2);
  EXPECT_EQ(find.extraWord2, 300);
  EXPECT_EQ(find.extraByte, -1);
  EXPECT_EQ(find.kind, FDNFind::NodeKind);
  EXPECT_EQ(find.atEnd, 1);
  EXPECT_EQ(find.owner, node.get());
  EXPECT_EQ(find.stamp, 5000);
  EXPECT_EQ(node->FindNext(find), 1);  // it describes the entry but continues nothing

  // The short form uses the owner.
  now = 5001;
  ASSERT_EQ(find.SetPosition(0xFE000200u), 1);
  EXPECT_EQ(find.recordRef, 7u);
  EXPECT_EQ(find.kind, FDNFind::SysopKind);
  EXPECT_EQ(find.stamp, 5001);
  platform::SetClock({});
}

TEST(SetPosition, PositionsThatNameNoEntry) {
  PositionDir p;
  auto node = p.dir.Open();
  struct Case {
    FDNPosition position;
    std::int16_t error;  // 0: refused without a code
  };
  // An unknown tag is refused before any page is read, hence no code. Page 0x11 holds four
  // entries, so slots 4 and 255 fail against its count, and page 0x63 is 99 while the index ends
  // at page 17.
  const std::vector<Case> cases = {
      {0x12001103u, 0},
      {0x00000000u, 0},
      {0xFF000000u, FrontDoorNode::NodelistIdxEmpty},  // page 0 is the header
      {0xFF001104u, FrontDoorNode::NodelistIdxEmpty},  // beyond the page's count
      {0xFF0011FFu, FrontDoorNode::NodelistIdxEmpty},
      {0xFF006300u, FrontDoorNode::NodelistIdxEmpty},  // past the end of the file
      {0xFE000201u, FrontDoorNode::UserlistIdxEmpty},
      {0xFE000000u, FrontDoorNode::UserlistIdxEmpty},
  };
  for (const Case& c : cases) {
    FDNFind find;
    // Clearing first makes the code read below the result of this call alone.
    node->ClearError();
    EXPECT_EQ(find.SetPosition(c.position, *node), 0) << std::hex << c.position;
    EXPECT_EQ(node->GetError(), c.error) << std::hex << c.position;
    // The handle is bound to the nodelist before the position is checked, so even a refused
    // position leaves an owner.
    EXPECT_EQ(find.owner, node.get());
    EXPECT_EQ(find.atEnd, 1);
  }
  FDNFind fresh;
  EXPECT_EQ(fresh.SetPosition(0xFF001103u), 0);  // no owner yet
  EXPECT_EQ(fresh.owner, nullptr);
}

TEST(SetPosition, ClosedObjectNoMemoryAndNoFile) {
  PositionDir p;
  FrontDoorNode closed;
  FDNFind find;
  EXPECT_EQ(find.SetPosition(0xFF001103u, closed), 0);
  EXPECT_EQ(closed.GetError(), FrontDoorNode::NodelistClosed);
  EXPECT_EQ(find.owner, &closed);

  // With both indexes on demand, SetPosition opens the index file in each call, so a file deleted
  // after the open is noticed.
  auto node = p.dir.Open(FrontDoorNode::NodelistIdxOnDemand | FrontDoorNode::UserlistIdxOnDemand);
  ASSERT_FALSE(node->IsClosed());
  // Set only after the open, and for this one size, so that it hits the page buffer of
  // SetPosition.
  fdn::SetAllocationFailure([](std::size_t size) { return size == fdn::kNodelistPageSize; });
  EXPECT_EQ(find.SetPosition(0xFF001103u, *node), 0);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NoMemWork);
  // The buffer is allocated before the file is opened, so the failure must be lifted for the next
  // calls to reach the open errors.
  fdn::SetAllocationFailure(nullptr);

  std::remove((p.dir.dir / "NODELIST.FDX").c_str());
  std::remove((p.dir.dir / "USERLIST.FDX").c_str());
  EXPECT_EQ(find.SetPosition(0xFF001103u, *node), 0);
  EXPECT_EQ(node->GetError(), FrontDoorNode::NodelistIdxOpenFailed);
  EXPECT_EQ(find.SetPosition(0xFE000200u, *node), 0);
  EXPECT_EQ(node->GetError(), FrontDoorNode::UserlistIdxOpenFailed);
}

}  // namespace
