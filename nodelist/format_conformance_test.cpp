// Conformance of the reader to the compiled nodelist's byte layout. Every file here is spelled out
// byte by byte in this test, at offsets written as numbers (the index headers and pages, the
// entries of NODELIST.FDX, USERLIST.FDX and PHONE.FDX, FDNODE.FDA and PHONE.FDA records, the text
// records of the raw nodelist and the private lists, and SETUP.FD), and is read through the
// library's public interface only. Nothing here takes an offset from the library's own layout
// constants or makes a file with the project's writer, so a wrong offset in the reader fails here
// even where the writer, sharing it, would agree with the reader.
//
// The hand-made nodelist: four systems, one from each data file, in three-page trees.
//
//   NODELIST.FDX  root page 3 (internal): 2:280/1.2, left child 1, right child 2
//                 page 1 (leaf): 2:280/1, 2:280/1.1    page 2 (leaf): 2:280/2
//   USERLIST.FDX  root page 2 (internal): BOB FDA, left child 1, right child 3
//                 page 1 (leaf): ANN RAW               page 3 (leaf): CY POINT, DI NETHERTON-SM
//   PHONE.FDX     root page 1 (internal): 49-89, left child 2, right child 3
//                 page 2 (leaf): 1, 44                 page 3 (leaf): DOM, INTL
//
//   2:280/1    Ann Raw              NODELIST.001 at byte 66051 (a reference using all 24 bits)
//   2:280/1.1  Bob Fda              FDNODE.FDA record 2
//   2:280/1.2  Cy Point             FDPOINT.PVT at byte 47
//   2:280/2    Di Netherton-Smythe  FDNET.PVT at byte 74 (a name longer than its key)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <kestrel/nodelist/kestrel.h>
#include <kestrel/nodelist/nodelist.h>

namespace {

namespace fs = std::filesystem;

// --- Bytes put in place by hand --------------------------------------------------------------

// The bytes of a file or of a part of one, each value put at an offset given by the caller.
// Integers are written here byte by byte, low byte first unless the name says big-endian.
class Bytes {
 public:
  explicit Bytes(std::size_t size, std::uint8_t fill = 0) : data_(size, fill) {}

  Bytes& U8(std::size_t at, std::uint8_t value) {
    data_.at(at) = value;
    return *this;
  }
  Bytes& LE16(std::size_t at, std::uint16_t value) {
    return U8(at, static_cast<std::uint8_t>(value & 0xFF))
        .U8(at + 1, static_cast<std::uint8_t>(value >> 8));
  }
  Bytes& LE32(std::size_t at, std::uint32_t value) {
    return LE16(at, static_cast<std::uint16_t>(value & 0xFFFF))
        .LE16(at + 2, static_cast<std::uint16_t>(value >> 16));
  }
  Bytes& BE16(std::size_t at, std::uint16_t value) {
    return U8(at, static_cast<std::uint8_t>(value >> 8))
        .U8(at + 1, static_cast<std::uint8_t>(value & 0xFF));
  }
  // The characters alone.
  Bytes& Chars(std::size_t at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) U8(at + i, static_cast<std::uint8_t>(text[i]));
    return *this;
  }
  // A length byte, then the characters.
  Bytes& Prefixed(std::size_t at, std::string_view text) {
    return U8(at, static_cast<std::uint8_t>(text.size())).Chars(at + 1, text);
  }
  // The characters and a NUL.
  Bytes& Terminated(std::size_t at, std::string_view text) {
    return Chars(at, text).U8(at + text.size(), 0);
  }
  Bytes& Place(std::size_t at, const Bytes& part) {
    for (std::size_t i = 0; i < part.data_.size(); ++i) U8(at + i, part.data_[i]);
    return *this;
  }

  const std::vector<std::uint8_t>& data() const { return data_; }
  const std::uint8_t* begin() const { return data_.data(); }

 private:
  std::vector<std::uint8_t> data_;
};

constexpr std::uint8_t kJunk = 0xEE;  // fills bytes the reader must not take for anything

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const fs::path& path, const std::string& text) {
  WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A fresh directory below the system's temporary directory, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = fs::temp_directory_path() / ("kfc-" + std::to_string(random() % 100000000));
      if (fs::create_directory(path_)) return;
    }
    throw std::runtime_error("no temporary directory");
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// --- The hand-made files -----------------------------------------------------------------------

struct NodeAddress {
  std::uint16_t zone, net, node, point;
};

constexpr NodeAddress kAnn{2, 280, 1, 0};
constexpr NodeAddress kBob{2, 280, 1, 1};
constexpr NodeAddress kCy{2, 280, 1, 2};
constexpr NodeAddress kDi{2, 280, 2, 0};

// Record references: file kind in the top byte, byte offset or record number below.
constexpr std::uint32_t kAnnRef = 0x00010203;  // raw nodelist, byte 66051
constexpr std::uint32_t kBobRef = 0x01000002;  // FDNODE.FDA, record 2
constexpr std::uint32_t kCyRef = 0x2000002F;   // FDPOINT.PVT, byte 47
constexpr std::uint32_t kDiRef = 0x1000004A;   // FDNET.PVT, byte 74

// NODELIST.FDX: 741-byte pages. Header: root page at 8, page size at 12, the raw nodelist's
// extension (length-prefixed) at 256, revision 2 at 260, the selector word at 272 (0: the second
// record layout) and the own country code at 274. Everything else is junk.
Bytes NodelistHeader(std::uint32_t selector = 0, std::uint32_t pageSize = 741,
                     std::uint8_t revision = 2) {
  Bytes header(741, kJunk);
  header.LE32(8, 3).LE32(12, pageSize).Prefixed(256, "001").U8(260, revision);
  header.LE16(272, static_cast<std::uint16_t>(selector)).LE16(274, 49);
  return header;
}

// An entry of 23 bytes at 5 + 23 * i: reference at 0, right child at 4, zone, net, node and
// point big-endian at 9, 11, 13 and 15, two words at 17 and 19, a signed byte at 21.
void AddressEntry(Bytes& page, int i, std::uint32_t ref, std::uint32_t rightChild, NodeAddress a,
                  std::uint16_t word1, std::uint16_t word2, std::uint8_t extra) {
  const std::size_t at = 5 + 23 * static_cast<std::size_t>(i);
  page.LE32(at + 0, ref).LE32(at + 4, rightChild).U8(at + 8, kJunk);
  page.BE16(at + 9, a.zone).BE16(at + 11, a.net).BE16(at + 13, a.node).BE16(at + 15, a.point);
  page.LE16(at + 17, word1).LE16(at + 19, word2).U8(at + 21, extra).U8(at + 22, kJunk);
}

// A page: count at 0, left child at 1.
Bytes PageHead(std::size_t size, std::uint8_t count, std::uint32_t leftChild) {
  Bytes page(size);
  page.U8(0, count).LE32(1, leftChild);
  return page;
}

Bytes NodelistRootPage() {
  Bytes page = PageHead(741, 1, 1);
  AddressEntry(page, 0, kCyRef, 2, kCy, 0x0301, 0x0302, 0x03);
  return page;
}

Bytes NodelistFdx(const Bytes& header = NodelistHeader()) {
  Bytes leaf1 = PageHead(741, 2, 0);
  AddressEntry(leaf1, 0, kAnnRef, 0, kAnn, 0x0101, 0x0102, 0x01);
  AddressEntry(leaf1, 1, kBobRef, 0, kBob, 0x1234, 0xFFFE, 0xFD);  // -2 and -3
  Bytes leaf2 = PageHead(741, 1, 0);
  AddressEntry(leaf2, 0, kDiRef, 0, kDi, 0x0401, 0x0402, 0x7F);
  Bytes file(4 * 741);
  return file.Place(0, header)
      .Place(741, leaf1)
      .Place(2 * 741, leaf2)
      .Place(3 * 741, NodelistRootPage());
}

// USERLIST.FDX: 1061-byte pages; header with root page at 8 and page size at 12. An entry of 33
// bytes at 5 + 33 * i: reference at 0, right child at 4, the 16-byte name key at 8 (24, then the
// upper-cased name padded with blanks), zone, net, node and point big-endian at 24, 26, 28 and
// 30, a signed byte at 32.
void NameEntry(Bytes& page, int i, std::uint32_t ref, std::uint32_t rightChild,
               std::string_view upperName, NodeAddress a, std::uint8_t extra) {
  const std::size_t at = 5 + 33 * static_cast<std::size_t>(i);
  std::string key(upperName.substr(0, 15));
  key.resize(15, ' ');
  page.LE32(at + 0, ref).LE32(at + 4, rightChild).U8(at + 8, 24).Chars(at + 9, key);
  page.BE16(at + 24, a.zone).BE16(at + 26, a.net).BE16(at + 28, a.node).BE16(at + 30, a.point);
  page.U8(at + 32, extra);
}

Bytes UserlistRootPage() {
  Bytes page = PageHead(1061, 1, 1);
  NameEntry(page, 0, kBobRef, 3, "BOB FDA", kBob, 0xF0);  // -16
  return page;
}

Bytes UserlistFdx(std::uint32_t pageSize = 1061) {
  Bytes header(1061, kJunk);
  header.LE32(8, 2).LE32(12, pageSize);
  Bytes leaf1 = PageHead(1061, 1, 0);
  NameEntry(leaf1, 0, kAnnRef, 0, "ANN RAW", kAnn, 0x11);
  Bytes leaf3 = PageHead(1061, 2, 0);
  NameEntry(leaf3, 0, kCyRef, 0, "CY POINT", kCy, 0x13);
  NameEntry(leaf3, 1, kDiRef, 0, "DI NETHERTON-SMYTHE", kDi, 0x14);
  Bytes file(4 * 1061);
  return file.Place(0, header)
      .Place(1061, leaf1)
      .Place(2 * 1061, UserlistRootPage())
      .Place(3 * 1061, leaf3);
}

// PHONE.FDX: 933-byte pages; header with root page at 8 and page size at 12. An entry of 29
// bytes at 5 + 29 * i: PHONE.FDA record number at 0, right child at 4, the prefix key
// (length-prefixed) at 8.
void PhoneEntry(Bytes& page, int i, std::uint32_t record, std::uint32_t rightChild,
                std::string_view key) {
  const std::size_t at = 5 + 29 * static_cast<std::size_t>(i);
  page.LE32(at + 0, record).LE32(at + 4, rightChild).Prefixed(at + 8, key);
}

Bytes PhoneRootPage() {
  Bytes page = PageHead(933, 1, 2);
  PhoneEntry(page, 0, 1, 3, "49-89");
  return page;
}

Bytes PhoneFdx(std::uint32_t pageSize = 933) {
  Bytes header(933, kJunk);
  header.LE32(8, 1).LE32(12, pageSize);
  Bytes leaf2 = PageHead(933, 2, 0);
  PhoneEntry(leaf2, 0, 2, 0, "1");
  PhoneEntry(leaf2, 1, 3, 0, "44");
  Bytes leaf3 = PageHead(933, 2, 0);
  PhoneEntry(leaf3, 0, 4, 0, "DOM");
  PhoneEntry(leaf3, 1, 5, 0, "INTL");
  Bytes file(4 * 933);
  return file.Place(0, header)
      .Place(933, PhoneRootPage())
      .Place(2 * 933, leaf2)
      .Place(3 * 933, leaf3);
}

// PHONE.FDA: 49-byte records from byte 0; the dialling text (length-prefixed) at 4, the signed
// cost at 45; bytes 0 to 3 and 47 to 48 are junk.
Bytes PhoneFda() {
  struct Rule {
    const char* text;
    std::int16_t cost;
  };
  const Rule rules[] = {{"decoy", 99}, {"089", 3}, {"001", 12}, {"0044/#", 8}, {"0", 2}, {"00", 9}};
  Bytes file(6 * 49, kJunk);
  std::size_t at = 0;
  for (const Rule& rule : rules) {
    file.Prefixed(at + 4, rule.text).LE16(at + 45, static_cast<std::uint16_t>(rule.cost));
    at += 49;
  }
  return file;
}

// FDNODE.FDA: 178-byte records from byte 0. Cost at 17, the modem flag word at 19, the speed
// code at 23; system name, phone, location and sysop name length-prefixed at 24, 55, 96 and
// 137. Records 0 and 1 are decoys; record 2 is Bob's.
Bytes NodeFda() {
  Bytes decoy(178, kJunk);
  decoy.LE16(17, 1)
      .LE32(19, 0xFFFFFFFF)
      .U8(23, 5)
      .Prefixed(24, "Decoy")
      .Prefixed(55, "1-1")
      .Prefixed(96, "Nowhere")
      .Prefixed(137, "Not Bob");
  Bytes bob(178, kJunk);
  bob.LE16(17, 7);
  bob.LE32(19, 0x00020101);  // bits 0, 8 and 17
  bob.U8(23, 16);
  bob.Prefixed(24, "Bob's Point").Prefixed(55, "49-89-5678").Prefixed(96, "Fda Town");
  bob.Prefixed(137, "Bob Fda");
  Bytes file(3 * 178);
  return file.Place(0, decoy).Place(178, decoy).Place(2 * 178, bob);
}

// NODELIST.001: 516 comment lines of 128 bytes (66048 bytes), then Ann's line, whose system
// name starts 3 bytes further on, at 66051.
std::string RawNodelist() {
  std::string text;
  for (int i = 0; i < 516; ++i) text += ";A " + std::string(123, '-') + "\r\n";
  text += ",1,Ann_Raw_System,Raw_Town,Ann_Raw,49-89-1234,33600,CM,XA,V34\r\n";
  text += ",2,Other_System,Other_Town,Other_Sysop,49-89-9999,2400,MO\r\n";
  return text;
}

// FDNET.PVT: Di's system name at byte 74; FDPOINT.PVT: Cy's at byte 47.
constexpr char kNetPvt[] =
    ";Private nets of the hand-made list\r\n"  // 37 bytes
    "Sys_Before,Town,Sysop,1-1,300,XX\r\n"     // 34 bytes
    ",2,Di_Net_System,Net_Town,Di_Netherton-Smythe,44-20-7946-0000,2400,MO\r\n";
constexpr char kPointPvt[] =
    ";Private points of the hand-made list\r\n"  // 39 bytes
    "Point,2,Cy_Point_System,Point_Town,Cy_Point,1-212-555-0100,9600,XA,V32B\r\n";

// --- The nodelist directory --------------------------------------------------------------

class HandMadeNodelist : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(NodelistDir());
    fs::create_directories(SystemDir());
    WriteNodelistFiles();
  }

  const fs::path& scratch() const { return scratch_.path(); }
  fs::path NodelistDir() const { return scratch() / "nl"; }
  fs::path SystemDir() const { return scratch() / "sys"; }
  // As FrontDoor writes a directory: ended by a backslash, which the library keeps as it is.
  std::string NodelistDirText() const { return NodelistDir().string() + "\\"; }
  std::string SystemDirText() const { return SystemDir().string() + "\\"; }

  void Write(const std::string& name, const Bytes& bytes) const {
    WriteFile(NodelistDir() / name, bytes.data());
  }

  void WriteNodelistFiles() const {
    Write("NODELIST.FDX", NodelistFdx());
    Write("USERLIST.FDX", UserlistFdx());
    Write("PHONE.FDX", PhoneFdx());
    Write("PHONE.FDA", PhoneFda());
    Write("FDNODE.FDA", NodeFda());
    WriteFile(NodelistDir() / "NODELIST.001", RawNodelist());
    WriteFile(NodelistDir() / "FDNET.PVT", std::string(kNetPvt));
    WriteFile(NodelistDir() / "FDPOINT.PVT", std::string(kPointPvt));
  }

  // Opened; the open itself must report nothing.
  std::unique_ptr<FrontDoorNode> Open() const {
    auto node = std::make_unique<FrontDoorNode>(NodelistDirText().c_str(), SystemDirText().c_str(),
                                                std::int16_t{0});
    EXPECT_FALSE(node->IsClosed());
    EXPECT_EQ(node->GetError(), 0);
    return node;
  }

 private:
  ScratchDir scratch_;
};

// The fixture's own arithmetic: each reference's offset is where its text record begins.
TEST(HandMadeFiles, TextRecordOffsetsAreWhereTheLinesSaySo) {
  EXPECT_EQ(RawNodelist().substr(66051, 14), "Ann_Raw_System");
  EXPECT_EQ(std::string(kNetPvt).substr(74, 13), "Di_Net_System");
  EXPECT_EQ(std::string(kPointPvt).substr(47, 15), "Cy_Point_System");
}

TEST_F(HandMadeNodelist, OpenTakesHeadersRootPagesAndPhoneDefaults) {
  auto node = Open();
  EXPECT_STREQ(node->nodelistExt, "001");
  EXPECT_TRUE(node->dataFiles[FrontDoorNode::RawSlot].isOpen);
  EXPECT_EQ(node->recordLayout, 1);
  EXPECT_EQ(node->CountryCode(), 49);
  // The resident roots are the pages that the headers name.
  ASSERT_NE(node->nodelistRoot, nullptr);
  EXPECT_EQ(std::memcmp(node->nodelistRoot, NodelistRootPage().begin(), 741), 0);
  ASSERT_NE(node->userlistRoot, nullptr);
  EXPECT_EQ(std::memcmp(node->userlistRoot, UserlistRootPage().begin(), 1061), 0);
  ASSERT_NE(node->phoneRoot, nullptr);
  EXPECT_EQ(std::memcmp(node->phoneRoot, PhoneRootPage().begin(), 933), 0);
  // "DOM" and "INTL" stand on a leaf; their PHONE.FDA record numbers.
  EXPECT_EQ(node->domDefault, 4u);
  EXPECT_EQ(node->intlDefault, 5u);
}

TEST_F(HandMadeNodelist, HeaderFieldsThatTheOpenChecks) {
  struct Case {
    const char* what;
    const char* file;
    Bytes bytes;
    std::int16_t error;
  };
  const Case cases[] = {
      {"NODELIST.FDX revision 1", "NODELIST.FDX", NodelistFdx(NodelistHeader(0, 741, 1)), 26},
      {"NODELIST.FDX page size 742", "NODELIST.FDX", NodelistFdx(NodelistHeader(0, 742)), 26},
      {"USERLIST.FDX page size 1060", "USERLIST.FDX", UserlistFdx(1060), 27},
      {"PHONE.FDX page size 934", "PHONE.FDX", PhoneFdx(934), 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteNodelistFiles();
    Write(c.file, c.bytes);
    FrontDoorNode node(NodelistDirText().c_str(), SystemDirText().c_str(), std::int16_t{0});
    EXPECT_TRUE(node.IsClosed());
    EXPECT_EQ(node.GetError(), c.error);
  }
}

TEST_F(HandMadeNodelist, AddressEntriesOnLeafAndInternalPages) {
  struct Case {
    NodeAddress address;
    std::uint32_t ref;
    std::int16_t word1, word2, extra;
  };
  const Case cases[] = {
      {kAnn, kAnnRef, 0x0101, 0x0102, 1},  // leaf page 1, entry 0
      {kBob, kBobRef, 0x1234, -2, -3},     // leaf page 1, entry 1
      {kCy, kCyRef, 0x0301, 0x0302, 3},    // the root, internal
      {kDi, kDiRef, 0x0401, 0x0402, 127},  // leaf page 2, below the root's right child
  };
  auto node = Open();
  for (const Case& c : cases) {
    const NodeAddress& a = c.address;
    SCOPED_TRACE(std::to_string(a.node) + "." + std::to_string(a.point));
    FDNFind find;
    ASSERT_EQ(node->FindNode(find, a.zone, a.net, a.node, a.point), 0);
    EXPECT_EQ(find.recordRef, c.ref);
    EXPECT_EQ(find.zone, a.zone);
    EXPECT_EQ(find.net, a.net);
    EXPECT_EQ(find.node, a.node);
    EXPECT_EQ(find.point, a.point);
    EXPECT_EQ(find.extraWord1, c.word1);
    EXPECT_EQ(find.extraWord2, c.word2);
    EXPECT_EQ(find.extraByte, c.extra);
  }
  FDNFind missing;
  EXPECT_EQ(node->FindNode(missing, 2, 280, 1, 3), 1);
  EXPECT_EQ(node->GetError(), 0);
}

TEST_F(HandMadeNodelist, PointWalkGoesFromLeafToInternalPage) {
  auto node = Open();
  FDNFind find;
  ASSERT_EQ(node->FindPoints(find, 2, 280, 1, 1), 0);
  EXPECT_EQ(find.point, 1);
  EXPECT_STREQ(find.SysopName(), "Bob Fda");
  ASSERT_EQ(node->FindNext(find), 0);
  EXPECT_EQ(find.point, 2);
  EXPECT_STREQ(find.SysopName(), "Cy Point");
  EXPECT_EQ(node->FindNext(find), 1);
  EXPECT_EQ(find.atEnd, 1);
  EXPECT_EQ(node->GetError(), 0);
}

TEST_F(HandMadeNodelist, NameEntriesOnLeafAndInternalPages) {
  struct Case {
    const char* name;
    NodeAddress address;
    std::uint32_t ref;
    std::int16_t extra;
  };
  const Case cases[] = {
      {"Ann Raw", kAnn, kAnnRef, 0x11},            // leaf page 1
      {"bob fda", kBob, kBobRef, -16},             // the root, internal
      {"Cy Point", kCy, kCyRef, 0x13},             // leaf page 3, entry 0
      {"DI NETHERTON-SMYTHE", kDi, kDiRef, 0x14},  // leaf page 3, entry 1
      {"Di Netherton-Smith", kDi, kDiRef, 0x14},   // the key holds 15 characters
  };
  auto node = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FDNFind find;
    ASSERT_EQ(node->FindSysop(find, c.name), 0);
    EXPECT_EQ(find.recordRef, c.ref);
    EXPECT_EQ(find.zone, c.address.zone);
    EXPECT_EQ(find.net, c.address.net);
    EXPECT_EQ(find.node, c.address.node);
    EXPECT_EQ(find.point, c.address.point);
    EXPECT_EQ(find.extraByte, c.extra);
    EXPECT_EQ(node->FindNext(find), 1);  // one system of each name
  }
  FDNFind missing;
  EXPECT_EQ(node->FindSysop(missing, "Ed Nobody"), 1);
  EXPECT_EQ(node->GetError(), 0);
}

TEST_F(HandMadeNodelist, RecordsOfEachDataFile) {
  struct Case {
    NodeAddress address;
    const char* system;
    const char* location;
    const char* sysop;
    const char* phone;
    std::int32_t speed;
    const char* flags;
  };
  const Case cases[] = {
      {kAnn, "Ann Raw System", "Raw Town", "Ann Raw", "49-89-1234", 33600, "CM,XA,V34"},
      // Speed code 16 and flag bits 0, 8 and 17 in the second record layout.
      {kBob, "Bob's Point", "Fda Town", "Bob Fda", "49-89-5678", 115200, "CM,V34,XA"},
      {kCy, "Cy Point System", "Point Town", "Cy Point", "1-212-555-0100", 9600, "XA,V32B"},
      {kDi, "Di Net System", "Net Town", "Di Netherton-Smythe", "44-20-7946-0000", 2400, "MO"},
  };
  auto node = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sysop);
    const NodeAddress& a = c.address;
    FDNFind find;
    ASSERT_EQ(node->FindNode(find, a.zone, a.net, a.node, a.point), 0);
    EXPECT_STREQ(find.SystemName(), c.system);
    EXPECT_STREQ(find.Location(), c.location);
    EXPECT_STREQ(find.SysopName(), c.sysop);
    EXPECT_STREQ(find.Phone(), c.phone);
    EXPECT_EQ(find.Speed(), c.speed);
    EXPECT_STREQ(find.ModemFlags(), c.flags);
  }
  EXPECT_EQ(node->GetError(), 0);
}

// A selector word other than 0 at NODELIST.FDX offset 272: the first record layout, and no
// country code.
TEST_F(HandMadeNodelist, FirstRecordLayoutBySelectorWord) {
  Write("NODELIST.FDX", NodelistFdx(NodelistHeader(1)));
  auto node = Open();
  EXPECT_EQ(node->recordLayout, 0);
  EXPECT_EQ(node->CountryCode(), 0);
  FDNFind find;
  ASSERT_EQ(node->FindNode(find, kBob.zone, kBob.net, kBob.node, kBob.point), 0);
  EXPECT_EQ(find.Speed(), 57600);             // code 16
  EXPECT_STREQ(find.ModemFlags(), "V42,XB");  // bits 17 and 8; bit 0 has no flag
}

TEST_F(HandMadeNodelist, PhoneTableEntriesAndRecords) {
  struct Case {
    NodeAddress address;
    const char* dialable;
    std::int16_t cost;
  };
  const Case cases[] = {
      {kAnn, "089-1234", 3},           // "49-89" on the internal root
      {kBob, "089-5678", 7},           // the same rule; FDNODE.FDA's own cost counts
      {kCy, "001-212-555-0100", 12},   // "1" on leaf page 2
      {kDi, "0044-20-7946-0000#", 8},  // "44", the text split at its slash
  };
  auto node = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialable);
    const NodeAddress& a = c.address;
    FDNFind find;
    ASSERT_EQ(node->FindNode(find, a.zone, a.net, a.node, a.point), 0);
    char dialable[81] = {};
    EXPECT_EQ(find.TranslatePhone(dialable), c.cost);
    EXPECT_STREQ(dialable, c.dialable);
  }
  // No rule: the domestic default (record 4) behind the country code, else the international
  // one (record 5) in front of the whole number.
  char dialable[81] = {};
  EXPECT_EQ(node->TranslateNumber("49-30-555", dialable, 1), 2);
  EXPECT_STREQ(dialable, "030-555");
  EXPECT_EQ(node->TranslateNumber("7-495-123", dialable, 1), 9);
  EXPECT_STREQ(dialable, "007-495-123");
  EXPECT_EQ(node->GetError(), 0);
}

// SETUP.FD: 14699 bytes; the system path at 9406, the semaphore path at 9619 and the nodelist
// path at 9903, each ended by a NUL; every other byte is junk.
TEST_F(HandMadeNodelist, SetupFdNamesTheDirectories) {
  const std::string base = scratch().string() + "\\";
  Bytes setup(14699, kJunk);
  setup.Terminated(9406, base)
      .Terminated(9619, "$[SYSPATH]sys\\")
      .Terminated(9903, NodelistDirText());
  const fs::path setupFile = scratch() / "SETUP.FD";
  WriteFile(setupFile, setup.data());

  auto opened = kestrel::Nodelist::OpenSetup(setupFile.string());
  ASSERT_TRUE(opened) << opened.error().Message();
  FrontDoorNode& node = opened->classic();
  EXPECT_EQ(std::string(node.nodelistDir), NodelistDirText());
  EXPECT_EQ(std::string(node.systemDir), base + "sys\\");
  EXPECT_TRUE(fs::exists(SystemDir() / "FDNODE0.BSY"));
  std::vector<std::string> sysops;
  for (const kestrel::Node& point : opened->Points({2, 280, 1, 0})) sysops.push_back(point.sysop);
  EXPECT_EQ(sysops, (std::vector<std::string>{"Bob Fda", "Cy Point"}));
}

}  // namespace
