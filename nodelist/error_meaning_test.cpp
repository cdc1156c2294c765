/*
 * Checks the two lookups that turn an error code into something a user can be told: its text and
 * the file it concerns. The text lookup is static and is tested over the whole code range without
 * a node. The file lookup returns pointers into a node, so that test opens one on fixture
 * directories and compares addresses.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <kestrel/nodelist/nodelist.h>
#include "test_support/open_fixture.h"

namespace {

TEST(ErrorMeaning, EveryCodeHasItsOwnTextAndOthersAreUnknown) {
  std::set<std::string> texts;
  for (std::int16_t code = 1; code <= FrontDoorNode::PhoneFdaReadFailed; ++code) {
    texts.insert(FrontDoorNode::ErrorMeaning(code));
  }
  // The set drops duplicates, so 31 entries for codes 1 to 31 prove that no two codes share a
  // text.
  EXPECT_EQ(texts.size(), 31u);
  EXPECT_EQ(texts.count("unknown error code"), 0u);
  EXPECT_STREQ(FrontDoorNode::ErrorMeaning(-1), "unknown error code");
  // One past the last code, 31, where an off-by-one in the range check would show.
  EXPECT_STREQ(FrontDoorNode::ErrorMeaning(32), "unknown error code");
  EXPECT_STREQ(FrontDoorNode::ErrorMeaning(FrontDoorNode::NodelistIdxEmpty),
               "a NODELIST.FDX page is empty or damaged");
}

TEST(ErrorFile, NamesTheFileOfEachFileError) {
  kestrel_test::NodelistDirs dirs;
  FrontDoorNode node(dirs.nodelist().c_str(), dirs.system().c_str(), 0);
  ASSERT_EQ(node.Open(), 1);
  const struct {
    std::int16_t code;
    const FDNFile* file;
  } cases[] = {
      {FrontDoorNode::NodelistIdxOpenFailed, &node.nodelistIdx},
      {FrontDoorNode::NodelistIdxEmpty, &node.nodelistIdx},
      {FrontDoorNode::UserlistIdxBadHeader, &node.userlistIdx},
      {FrontDoorNode::PhoneIdxReadFailed, &node.phoneIdx},
      {FrontDoorNode::PhoneFdaOpenFailed, &node.phoneData},
      {FrontDoorNode::RawNodelistUnavailable, &node.dataFiles[FrontDoorNode::RawSlot]},
      {FrontDoorNode::NodeFdaMissing, &node.dataFiles[FrontDoorNode::NodeFdaSlot]},
      {FrontDoorNode::NetPvtUnavailable, &node.dataFiles[FrontDoorNode::NetPvtSlot]},
      {FrontDoorNode::PointPvtMissing, &node.dataFiles[FrontDoorNode::PointPvtSlot]},
      {FrontDoorNode::NoMemWork, nullptr},
      {FrontDoorNode::StaleFind, nullptr},
      {FrontDoorNode::NoLockSlot, nullptr},
  };
  // Compares addresses, not contents, so a file object with the same path elsewhere would not
  // pass. The code is printed to tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(node.ErrorFile(c.code), c.file) << c.code;
  EXPECT_NE(std::string(node.ErrorFile(FrontDoorNode::NodelistIdxEmpty)->path).find("NODELIST.FDX"),
            std::string::npos);

  // A reference of no known data file is a bad record that names no file.
  node.ReadRecord(0x30000001u);
  // Confirms that the failed read reported this code before the file lookup below is judged;
  // otherwise its null could come from some other cause.
  EXPECT_EQ(node.GetError(), FrontDoorNode::BadRecord);
  EXPECT_EQ(node.ErrorFile(FrontDoorNode::BadRecord), nullptr);
}

}  // namespace
