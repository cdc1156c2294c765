// Damaged nodelist files. A multi-level nodelist directory is written once; then, one file at a
// time, hundreds of seeded mutations (byte flips, truncations, count bytes, child page numbers,
// length bytes and record references overwritten with extreme values, pages or records swapped,
// delimiters of text records removed) are applied and every operation of the library is run on
// the damaged directory. Whatever the damage, the library must not crash or touch memory outside
// its buffers (run under the sanitizers), every walk must end by itself, every text result must
// end within its capacity, a phone translation must stay within its 81 bytes, and every error
// reported must be one of the library's codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

using fdtest::Address;
using fdtest::Source;
using Bytes = std::vector<std::uint8_t>;

// --- The intact nodelist -------------------------------------------------------------------

fdtest::Nodelist IntactNodelist() {
  static const char* const kSysops[] = {
      "Ann_Berg", "Bob_Stone",    "Cy_Lang", "Di_Marsh",
      "Ed_Fox",   "Anna_Bergman", "Bo_Li",   "Xaver_Quentin_Longname_Smith"};
  static const char* const kPhones[] = {"49-89-555-",  "49-30-777-",  "1-212-555-",
                                        "44-20-7946-", "000-10-0-0-", "7-495-"};
  static const Source kNodeSources[] = {Source::Raw, Source::NodeFda, Source::NetPvt};
  fdtest::Nodelist list;
  int i = 0;
  // Everything but address and source follows from the running counter i, with different periods
  // so that the combinations vary. System 0 has an unpublished phone, no flags and cost 5; system
  // 1 has phone 49-30-777-1001, which the intact check in the test looks for.
  auto add = [&](Address a, Source source) {
    fdtest::System s;
    s.address = a;
    s.source = source;
    s.sysop = kSysops[i % 8];
    s.systemName = "Sys_" + std::to_string(i);
    s.location = "Town_" + std::to_string(i % 13);
    s.phone = i % 9 == 0 ? "-Unpublished-" : kPhones[i % 6] + std::to_string(1000 + i);
    s.speed = i % 2 == 0 ? 9600 : 33600;
    s.flags = i % 5 == 0 ? "" : "CM,XA,V34";
    s.cost = static_cast<std::int16_t>(i % 7 == 0 ? 5 : -2);
    s.modemFlags = static_cast<std::uint32_t>(i) * 2654435761u;
    s.speedCode = static_cast<std::uint8_t>(i % 23);
    list.systems.push_back(s);
    ++i;
  };
  // Adds 22 systems: node 0, nodes 1 to 12, and three points each under nodes 1, 5 and 9. The test
  // counts on the 13 entries without a point, so changing the node range means changing that
  // number too.
  auto addNet = [&](std::uint16_t zone, std::uint16_t net) {
    add({zone, net, 0, 0}, Source::Raw);
    for (std::uint16_t node = 1; node <= 12; ++node) {
      add({zone, net, node, 0}, kNodeSources[node % 3]);
      if (node % 4 != 1) continue;
      for (std::uint16_t point = 1; point <= 3; ++point) {
        add({zone, net, node, point}, point == 2 ? Source::NodeFda : Source::PointPvt);
      }
    }
  };
  for (std::uint16_t zone = 1; zone <= 3; ++zone) {
    addNet(zone, zone);
    for (std::uint16_t k = 1; k <= 4; ++k) addNet(zone, static_cast<std::uint16_t>(100 * zone + k));
  }
  addNet(4, 2);  // a zone without an entry of its own, starting below its own number
  // The prefixes are nested on purpose (1, 1-212, 1-212-555), so a phone can match several rules.
  // With this table the intact check expects 49-30-777-1001 to become 030-777-1001.
  list.phoneRules = {
      {"DOM", "0", 2},
      {"INTL", "00", 9},
      {"000-", "Internet", 0},
      {"1", "001-", -1},
      {"1-212", "=", 4},
      {"1-212-555", "1/#", 6},
      {"44", "AB/CD", 4},
      {"44-20", "=", -32768},
      {"49", "=", 3},
      {"49-30", "=", 1},
      {"49-89", "=", 1},
      {"7", "8~10", 12},
      {"7-495", "Internet/x", 8},
      {"86", "0086-", 20},
      {"99", "", 0},
  };
  // Small fanouts spread few entries over many pages, which gives the trees the three levels that
  // the test asserts and the damage to child page numbers something to break.
  list.nodelistFanout = 4;
  list.userlistFanout = 4;
  list.phoneFanout = 2;
  return list;
}

// The position in this array selects the file of a case and its intact copy in the test. Damage
// picks the mutation by these exact names.
const char* const kDamagedFiles[] = {"NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX",  "PHONE.FDA",
                                     "FDNODE.FDA",   "NODELIST.001", "FDPOINT.PVT"};

// --- Mutations -------------------------------------------------------------------------------

class Random {
 public:
  // The sequence depends on the seed alone, so a case number from a failure message brings back
  // the same damage. Multiplying by a large odd constant keeps the states of neighbouring case
  // numbers far apart.
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The result lies in 0 to n - 1, or is 0 for n = 0, which spares callers with an emptied file a
  // division by zero. They must still check before indexing with it.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
  // Taking the array by reference lets a braced list be passed directly. Where the list mixes
  // types, the caller names T itself.
  template <class T, std::size_t N>
  T Pick(const T (&values)[N]) {
    return values[Below(N)];
  }

 private:
  std::uint64_t state_;
};

// A write past the end is dropped. The mutations rely on this, as they compute offsets for pages
// and records that a truncated file may no longer have.
void Put8(Bytes& bytes, std::size_t at, std::uint32_t value) {
  if (at < bytes.size()) bytes[at] = static_cast<std::uint8_t>(value);
}

// Stores the low byte first, so 0x01FFFFFF becomes FF FF FF 01. Each byte is checked by itself,
// and a value across the end of the file is written in part.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) Put8(bytes, at + k, value >> (8 * k));
}

// Stops as soon as either side reaches the end of the file, so an incomplete last unit is swapped
// only as far as it exists. Equal positions leave the bytes as they are.
void SwapUnits(Bytes& bytes, std::size_t first, std::size_t second, std::size_t size) {
  for (std::size_t k = 0; k < size && first + k < bytes.size() && second + k < bytes.size(); ++k) {
    std::swap(bytes[first + k], bytes[second + k]);
  }
}

void FlipBytes(Bytes& bytes, Random& random) {
  const std::size_t flips = 1 + random.Below(6);
  for (std::size_t k = 0; k < flips && !bytes.empty(); ++k) {
    // The mask is 1 to 255 and never 0, so each flip really changes its byte, though a second flip
    // at the same place may undo it.
    bytes[random.Below(bytes.size())] ^= static_cast<std::uint8_t>(1 + random.Below(255));
  }
}

void Truncate(Bytes& bytes, Random& random, std::size_t unit) {
  std::size_t size = random.Below(bytes.size());
  // Half of the cuts fall on a unit boundary or 1 or 16 bytes behind it, which leaves a whole last
  // unit or only the start of one. A unit of 0 turns this off.
  if (random.Below(2) == 0 && unit > 0) size = size / unit * unit + random.Pick({0, 1, 16});
  // The added bytes may exceed the old size: with 100 bytes and unit 30, a draw of 95 gives 90 +
  // 16 = 106. The minimum keeps the file from growing.
  bytes.resize(std::min(size, bytes.size()));
}

// One index file: page 0 is the header, pages 1 onwards hold entries.
struct IndexShape {
  std::size_t pageSize;
  std::size_t entrySize;
  std::size_t refOffset;   // record reference or PHONE.FDA record number within an entry
  std::size_t keyOffset;   // address (big-endian words) or prefix key within an entry
  bool lengthPrefixedKey;  // PHONE.FDX: the key begins with its length byte
};

// 32 and 33 lie at and just above the 32 entry slots that DamageIndex draws from; 0x7F and 0x80
// differ in sign if the byte is read as signed.
const std::uint32_t kExtremeCounts[] = {0, 1, 32, 33, 0x7F, 0x80, 0xFF};

std::string DamageIndex(Bytes& bytes, const IndexShape& shape, Random& random, std::size_t kind) {
  // Number of pages after the header, at least 1 even for a truncated file, so that page below is
  // always 1 or more and the header is left to the other mutations.
  const std::size_t pages = std::max<std::size_t>(bytes.size() / shape.pageSize, 2) - 1;
  const std::size_t page = 1 + random.Below(pages);
  const std::size_t at = page * shape.pageSize;
  // The slot may lie behind the entries in use on the page, in which case the damage shows only if
  // a reader goes that far.
  const std::size_t entry = at + fdn::kPageEntries + random.Below(32) * shape.entrySize;
  // Takes only the low byte of the root page number, which is all of it while the number is below
  // 256. A file too short to hold it yields 1.
  const std::uint32_t root = bytes.size() > fdn::kHeaderRootPage ? bytes[fdn::kHeaderRootPage] : 1;
  switch (kind) {
    case 0:
      FlipBytes(bytes, random);
      return "byte flips";
    case 1:
      Truncate(bytes, random, shape.pageSize);
      return "truncated to " + std::to_string(bytes.size());
    case 2:
      Put8(bytes, at + fdn::kPageCount, random.Pick(kExtremeCounts));
      return "count byte of page " + std::to_string(page);
    case 3: {
      // The page's own number and the root make cycles, pages is the last page and pages + 1 the
      // first one missing. 0x10000 turns into 0 if it is cut to 16 bits.
      std::uint32_t child = random.Pick<std::uint32_t>(
          {0u, static_cast<std::uint32_t>(page), root, 1u, static_cast<std::uint32_t>(pages),
           static_cast<std::uint32_t>(pages + 1), 0xFFFFu, 0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu});
      // Or any page of the file: subtrees shared, cycles, keys out of order.
      if (random.Below(2) == 0) child = static_cast<std::uint32_t>(1 + random.Below(pages));
      // One time in three the damage hits the left child in the page head, otherwise the right
      // child of the chosen entry.
      const bool left = random.Below(3) == 0;
      Put32(bytes, left ? at + fdn::kPageLeftChild : entry + fdn::kNodeEntryRightChild, child);
      return "child page number on page " + std::to_string(page) + " = " + std::to_string(child);
    }
    case 4:
      if (shape.lengthPrefixedKey) {
        Put8(bytes, entry + shape.keyOffset, random.Pick({0u, 20u, 21u, 0x7Fu, 0x80u, 0xFFu}));
        return "prefix length byte on page " + std::to_string(page);
      }
      // Each of the eight bytes is drawn separately, so the key almost surely no longer fits
      // between its neighbours and a search may turn into the wrong subtree.
      for (std::size_t k = 0; k < 8; ++k) {
        Put8(bytes, entry + shape.keyOffset + k, random.Pick({0x00u, 0xFFu, 0x7Fu, 0x01u}));
      }
      return "key bytes out of order on page " + std::to_string(page);
    case 5: {
      const std::size_t other = 1 + random.Below(pages);
      // Parents keep the old page numbers and so lead to the other page's entries. If both numbers
      // are equal, the file stays as it is.
      SwapUnits(bytes, at, other * shape.pageSize, shape.pageSize);
      return "pages " + std::to_string(page) + " and " + std::to_string(other) + " swapped";
    }
    case 6:
      Put32(bytes, entry + shape.refOffset,
            random.Pick<std::uint32_t>({0u, 0xFFFFFFFFu, 0x02000010u, 0x01FFFFFFu, 0x00FFFFFFu,
                                        0x10FFFFF0u, 0x20000000u | 0x00FFFFFFu, 0x7FFFFFFFu}));
      return "record reference on page " + std::to_string(page);
    default:
      if (random.Below(2) == 0) {
        Put32(bytes, fdn::kHeaderRootPage,
              random.Pick<std::uint32_t>(
                  {0u, static_cast<std::uint32_t>(pages + 1), 0xFFFFu, 0xFFFFFFFFu}));
        return "root page number";
      }
      Put8(bytes, fdn::kNodelistExtension, random.Pick({0u, 3u, 4u, 0xFFu}));
      return "header bytes";
  }
}

// FDNODE.FDA and PHONE.FDA: fixed records without header.
std::string DamageRecords(Bytes& bytes, std::size_t recordSize,
                          const std::vector<std::size_t>& lengthOffsets, Random& random,
                          std::size_t kind) {
  // Counts whole records only. If none is left, record is 0 and the writes below fall away at the
  // end of the file.
  const std::size_t records = bytes.size() / recordSize;
  const std::size_t record = random.Below(records);
  const std::size_t at = record * recordSize;
  switch (kind % 4) {
    case 0:
      FlipBytes(bytes, random);
      return "byte flips";
    case 1:
      Truncate(bytes, random, recordSize);
      return "truncated to " + std::to_string(bytes.size());
    case 2: {
      // The list of offsets must not be empty, as Below would then return 0 and the index would
      // have nothing to refer to.
      const std::size_t offset = lengthOffsets[random.Below(lengthOffsets.size())];
      Put8(bytes, at + offset,
           random.Pick({0u, 30u, 31u, 36u, 37u, 40u, 41u, 0x7Fu, 0x80u, 0xFFu}));
      return "length byte at " + std::to_string(offset) + " of record " + std::to_string(record);
    }
    default: {
      const std::size_t other = random.Below(records);
      SwapUnits(bytes, at, other * recordSize, recordSize);
      // The extra 0xFF damages the record even when both drawn numbers are the same and the swap
      // changes nothing.
      Put8(bytes, at + random.Below(recordSize), 0xFF);
      return "records " + std::to_string(record) + " and " + std::to_string(other) + " swapped";
    }
  }
}

// The raw nodelist and the private lists: text lines.
std::string DamageText(Bytes& bytes, Random& random, std::size_t kind) {
  switch (kind % 5) {
    case 0:
      FlipBytes(bytes, random);
      return "byte flips";
    case 1:
      // Text has no fixed units, so the cut may fall anywhere, also within a line.
      Truncate(bytes, random, 0);
      return "truncated to " + std::to_string(bytes.size());
    case 2:
      for (std::uint8_t& b : bytes) {
        // Replaces about two thirds of the delimiters, which merges fields and lines into very
        // long ones. The file keeps its length, so references into it still point to the same
        // offsets.
        if ((b == ',' || b == '\r' || b == '\n') && random.Below(3) != 0) b = 'x';
      }
      return "delimiters removed";
    case 3: {
      const std::size_t at = random.Below(bytes.size());
      // 600 digits are longer than the 253 characters of a line area and overwrite the delimiters
      // in their way, so both line copying and number reading meet far too much input.
      for (std::size_t k = at; k < at + 600 && k < bytes.size(); ++k) bytes[k] = '9';
      return "long digit run at " + std::to_string(at);
    }
    default:
      for (std::size_t k = 0; k < 40 && !bytes.empty(); ++k) {
        bytes[random.Below(bytes.size())] = random.Pick({0x00u, 0xFFu, 0x5Fu, 0x80u}) & 0xFF;
      }
      return "NUL, 0xFF and underscore bytes";
  }
}

// Applies one mutation to the bytes in memory and returns its description for the failure trace.
// Names not matched here, NODELIST.001 and FDPOINT.PVT, are treated as text.
std::string Damage(const std::string& name, Bytes& bytes, Random& random, std::size_t kind) {
  if (name == "NODELIST.FDX") {
    return DamageIndex(bytes,
                       {fdn::kNodelistPageSize, fdn::kNodelistEntrySize, fdn::kNodeEntryRecordRef,
                        fdn::kNodeEntryZone, false},
                       random, kind);
  }
  if (name == "USERLIST.FDX") {
    return DamageIndex(bytes,
                       {fdn::kUserlistPageSize, fdn::kUserlistEntrySize, fdn::kUserEntryRecordRef,
                        fdn::kUserEntryNameKey, false},
                       random, kind);
  }
  if (name == "PHONE.FDX") {
    return DamageIndex(bytes,
                       {fdn::kPhonePageSize, fdn::kPhoneEntrySize, fdn::kPhoneEntryDataRecord,
                        fdn::kPhoneEntryPrefixKey, true},
                       random, kind);
  }
  if (name == "PHONE.FDA") {
    return DamageRecords(bytes, fdn::kPhoneRecordSize, {fdn::kPhoneRecordDialText}, random, kind);
  }
  if (name == "FDNODE.FDA") {
    return DamageRecords(
        bytes, fdn::kNodeRecordSize,
        {fdn::kRecordSystemName, fdn::kRecordPhone, fdn::kRecordLocation, fdn::kRecordSysopName},
        random, kind);
  }
  return DamageText(bytes, random, kind);
}

// --- Running every operation -----------------------------------------------------------------

class CheckedNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  std::int16_t OnError(std::int16_t code) override {
    // Codes outside the range are only collected here; the test looks at the set when all
    // operations are done. The call goes on to the base class, so error handling stays that of the
    // library.
    if (code < 1 || code > 31) foreign.insert(code);
    return FrontDoorNode::OnError(code);
  }
  std::set<int> foreign;
};

void CheckText(const char* text, std::size_t capacity, const char* what) {
  if (text == nullptr) return;
  // strnlen stops after capacity + 1 characters, so a missing terminator gives a failure and not
  // an endless read. The buffer must therefore hold capacity + 1 bytes.
  EXPECT_LE(strnlen(text, capacity + 1), capacity) << what << " runs past its capacity";
}

// The flags of a text record are the rest of its line; those of an FDNODE.FDA record the
// rendered flag text.
void CheckFlags(const FrontDoorNode& node, const char* text) {
  const char* line = node.lineArea;
  const char* lineEnd = line + sizeof node.lineArea - 2;  // 253 characters at most
  // The pointers may belong to different objects, where a plain <= has no specified result;
  // std::less_equal gives a total order.
  if (std::less_equal<>()(line, text) && std::less_equal<>()(text, lineEnd)) {
    // Only the rest of the line area counts: flags that begin at character 100 may have 153 more.
    CheckText(text, static_cast<std::size_t>(lineEnd - text), "modem flags of a line");
    return;
  }
  if (text != nullptr) {
    // Compares the addresses, not the characters.
    EXPECT_EQ(text, node.flagText) << "modem flags outside the object";
  }
  CheckText(text, sizeof node.flagText - 1, "modem flags");
}

void CheckFields(FrontDoorNode& node, FDNFind& find) {
  CheckText(find.SystemName(), fdn::kSystemNameMax, "system name");
  CheckText(find.Location(), fdn::kLocationMax, "location");
  CheckText(find.SysopName(), fdn::kSysopNameMax, "sysop name");
  CheckText(find.Phone(), fdn::kPhoneMax, "phone");
  (void)find.Speed();
  // Flags may point into the node's line area, so they are checked before the next call on the
  // node.
  CheckFlags(node, find.ModemFlags());
  CheckText(node.RecordLine(find), sizeof node.lineArea - 2, "record line");
}

void CheckTranslation(FDNFind& find) {
  constexpr std::size_t kOutput = 81;
  constexpr std::uint8_t kGuard = 0xA5;
  std::uint8_t output[kOutput + 32];
  // The fill byte is not zero, so output left without a terminator counts as 81 characters and
  // fails. This holds for a failed translation too: its result is ignored, but its text must still
  // end.
  std::memset(output, kGuard, sizeof output);
  (void)find.TranslatePhone(reinterpret_cast<char*>(output));
  CheckText(reinterpret_cast<const char*>(output), kOutput - 1, "translated phone");
  for (std::size_t k = kOutput; k < sizeof output; ++k) {
    ASSERT_EQ(output[k], kGuard) << "phone translation wrote past its 81 bytes";
  }
  (void)find.TranslatePhone(nullptr);
}

void CheckRecord(FrontDoorNode& node, FDNFind& find) {
  CheckFields(node, find);
  CheckTranslation(find);
}

// Moves a copy of the handle to its own position and reads the record from there.
void CheckPosition(FrontDoorNode& node, const FDNFind& find) {
  FDNFind copy;
  if (copy.SetPosition(find.Position(), node) == 1) CheckRecord(node, copy);
}

struct Walker {
  CheckedNode& node;
  std::size_t cap;  // steps a walk may take before it counts as endless
  // Counts over all walks that share this Walker, so the one-in-eight choice does not start again
  // with each walk.
  std::size_t visits = 0;

  // Every entry a walk reports has its fields read; every eighth also has its phone number
  // translated and its position taken.
  void Check(FDNFind& find) {
    CheckFields(node, find);
    if (visits++ % 8 != 0) return;
    CheckTranslation(find);
    CheckPosition(node, find);
  }

  // Runs a walk to its end; visit sees every entry it reports.
  template <class Start, class Visit>
  void Walk(FDNFind& find, const char* what, Start start, Visit visit) {
    std::size_t steps = 0;
    // Result 0 means that find stands on an entry. FindNext goes on from that same handle, so
    // visit must not move it; CheckPosition works on a copy for this reason.
    for (int result = start(); result == 0; result = node.FindNext(find)) {
      // A damaged tree may repeat entries, so the cap is generous: the test passes ten times the
      // number of systems, 3520 for 352.
      if (++steps > cap) {
        ADD_FAILURE() << what << " walk does not end";
        return;
      }
      visit(find);
    }
    EXPECT_EQ(find.atEnd, 1) << what << " walk ended without atEnd";
  }
};

struct Known {
  std::set<std::uint16_t> zones;
  std::set<std::pair<std::uint16_t, std::uint16_t>> nets;
  std::vector<Address> addresses;
};

Known KnownOf(const fdtest::Nodelist& list) {
  Known known;
  for (const fdtest::System& s : list.systems) {
    known.zones.insert(s.address.zone);
    known.nets.insert({s.address.zone, s.address.net});
    known.addresses.push_back(s.address);
  }
  return known;
}

void RunAddressWalks(Walker& walker, const Known& known) {
  CheckedNode& node = walker.node;
  std::set<std::uint16_t> zones = known.zones;
  std::set<std::pair<std::uint16_t, std::uint16_t>> nets = known.nets;
  FDNFind find;
  walker.Walk(
      find, "zone", [&] { return node.FindZones(find); },
      [&](FDNFind& f) {
        walker.Check(f);
        // Zones that exist only through the damage are walked as well, but at most four of them,
        // or a file full of false numbers would make the case very slow.
        if (zones.size() < known.zones.size() + 4) zones.insert(f.zone);
      });
  for (std::uint16_t zone : zones) {
    walker.Walk(
        find, "net", [&] { return node.FindNets(find, zone); },
        [&](FDNFind& f) {
          walker.Check(f);
          if (nets.size() < known.nets.size() + 4) nets.insert({f.zone, f.net});
        });
  }
  for (const auto& [zone, net] : nets) {
    walker.Walk(
        find, "node", [&] { return node.FindNodes(find, zone, net); },
        [&](FDNFind& f) { walker.Check(f); });
  }
  for (std::size_t k = 0; k < known.addresses.size(); k += 9) {
    const Address& a = known.addresses[k];
    // The step of 9 is odd, so first alternates between 0 and 1 from one address to the next.
    const std::uint16_t first = static_cast<std::uint16_t>(k % 2);
    walker.Walk(
        find, "point", [&] { return node.FindPoints(find, a.zone, a.net, a.node, first); },
        [&](FDNFind& f) { walker.Check(f); });
  }
}

void RunLookups(Walker& walker, const Known& known) {
  CheckedNode& node = walker.node;
  FDNFind find;
  for (std::size_t k = 0; k < known.addresses.size(); k += 7) {
    const Address& a = known.addresses[k];
    if (node.FindNode(find, a.zone, a.net, a.node, a.point) == 0) walker.Check(find);
  }
  // None of these is in the intact list: node 201/3 of zone 2 has no points, for example, and zone
  // 4 has only net 2. Damage may still make one appear, so success is allowed and its record
  // checked.
  const Address unknown[] = {
      {0, 0, 0, 0}, {65535, 65535, 65535, 65535}, {1, 1, 999, 0}, {2, 201, 3, 7}, {4, 4, 0, 0}};
  for (const Address& a : unknown) {
    if (node.FindNode(find, a.zone, a.net, a.node, a.point) == 0) CheckRecord(node, find);
  }
  // Names in other case, cut short, made of delimiters or empty. Which entries they find is not
  // tested, only that the walk ends and its texts keep their limits.
  const char* const names[] = {"Ann Berg",   "ann berg", "Bob Stone", "Xaver Quentin Longname",
                               "Ann_",       "_",        "B,b Stone", ",,,,,",
                               "Zzz Nobody", ""};
  for (const char* name : names) {
    walker.Walk(
        find, name, [&] { return node.FindSysop(find, name); },
        [&](FDNFind& f) { walker.Check(f); });
  }
}

// Positions anywhere in both index files, valid or not.
void RunPositions(CheckedNode& node, Random& random) {
  const std::uint32_t pages[] = {0, 1, 2, 40, 0xFFFF};
  const std::uint32_t slots[] = {0, 1, 31, 32, 0xFF};
  for (std::uint32_t top : {0xFFu, 0xFEu, 0x01u}) {
    for (int k = 0; k < 4; ++k) {
      FDNFind find;
      // Top byte, 16 bits of page and 8 bits of slot: 0xFF, page 40 and slot 31 give 0xFF00281F.
      const std::uint32_t position = (top << 24) | (random.Pick(pages) << 8) | random.Pick(slots);
      if (find.SetPosition(position, node) == 1) CheckRecord(node, find);
      // Whether or not the position was accepted, the handle must not offer itself for a further
      // walk.
      EXPECT_EQ(find.atEnd, 1);
      if (find.SetPosition(position) == 1) CheckRecord(node, find);
    }
  }
}

// Resident roots or roots read from the files; in the last round of cases, once per file as it is
// slow, every file opened for each operation.
std::uint16_t OptionsFor(std::size_t c, std::size_t cases) {
  constexpr std::uint16_t kNoRoots =
      FrontDoorNode::NoNodelistRoot | FrontDoorNode::NoUserlistRoot | FrontDoorNode::NoPhoneRoot;
  constexpr std::uint16_t kAllOnDemand = 0x00FF;
  std::uint16_t options = FrontDoorNode::NoLockFile;
  // With 7 files and 308 cases this holds for cases 301 to 307, the last round.
  if (c + std::size(kDamagedFiles) >= cases) return options | kAllOnDemand;
  // The number of files is odd, so a given file gets the other setting in each following round.
  return c % 2 == 0 ? options : options | kNoRoots;
}

TEST(DamagedFiles, EveryOperationEndsWithinItsBuffers) {
  kestrel_test::TempDir intactDir;
  kestrel_test::TempDir workDir;
  const std::string systemDir = workDir / "sys";
  const std::string nodelistDir = workDir / "nl";
  std::filesystem::create_directories(systemDir);
  const fdtest::Nodelist list = IntactNodelist();
  const fdtest::WrittenNodelist written = fdtest::WriteNodelist(intactDir.path(), list);
  ASSERT_GE(written.nodelistDepth, 3);
  ASSERT_GE(written.userlistDepth, 3);
  ASSERT_GE(written.phoneDepth, 3);
  std::filesystem::copy(intactDir.path(), nodelistDir);
  const Known known = KnownOf(list);
  std::vector<Bytes> intactFiles;
  for (const char* name : kDamagedFiles) intactFiles.push_back(kestrel_test::ReadFile(intactDir / name));
  {
    // The intact directory: the operations reach every entry, so damage has work to do.
    CheckedNode node(nodelistDir.c_str(), systemDir.c_str(), FrontDoorNode::NoLockFile, 0);
    ASSERT_EQ(node.Open(), 1);
    Walker walker{node, 10 * list.systems.size()};
    std::size_t nodes = 0;
    FDNFind find;
    for (const auto& [zone, net] : known.nets) {
      walker.Walk(
          find, "node", [&] { return node.FindNodes(find, zone, net); },
          [&](FDNFind&) { ++nodes; });
    }
    // 16 nets of 13 nodes make 208; fewer would mean that the walks miss part of the tree.
    EXPECT_EQ(nodes, known.nets.size() * 13);
    const auto berlin =
        std::find_if(list.systems.begin(), list.systems.end(),
                     [](const fdtest::System& s) { return s.phone.starts_with("49-30-"); });
    ASSERT_NE(berlin, list.systems.end());
    const Address& a = berlin->address;
    ASSERT_EQ(node.FindNode(find, a.zone, a.net, a.node, a.point), 0);
    char output[81];
    EXPECT_EQ(find.TranslatePhone(output), 1);
    // Dropping the three characters 49- and adding 0 gives 030-777-1001.
    EXPECT_EQ(std::string(output), "0" + berlin->phone.substr(3));
  }

  constexpr std::size_t kFiles = std::size(kDamagedFiles);
  constexpr std::size_t kCasesPerFile = 44;
  for (std::size_t c = 0; c < kFiles * kCasesPerFile; ++c) {
    const std::string name = kDamagedFiles[c % kFiles];
    const Bytes& intact = intactFiles[c % kFiles];
    Bytes damaged = intact;
    // The same generator later chooses the positions in RunPositions, so an added draw in a
    // mutation changes those too.
    Random random(c);
    // One damage of a kind, or, in every third round, three of it at once.
    std::string what = Damage(name, damaged, random, c / kFiles);
    // Rounds 2, 5, 8 and so on add two more mutations of the same kind, unless a truncation has
    // already emptied the file.
    for (int extra = (c / kFiles) % 3 == 2 ? 2 : 0; extra > 0 && !damaged.empty(); --extra) {
      what += "; " + Damage(name, damaged, random, c / kFiles);
    }
    SCOPED_TRACE("case " + std::to_string(c) + ": " + name + ", " + what);
    fdtest::WriteFile(nodelistDir + "/" + name, damaged);
    {
      // The inner block destroys the node before the intact file is written back, so the library
      // no longer works on the directory at that point.
      CheckedNode node(nodelistDir.c_str(), systemDir.c_str(),
                       OptionsFor(c, kFiles * kCasesPerFile), 0);
      // A refused Open is a valid outcome; the error codes are checked in either case.
      if (node.Open() == 1) {
        Walker walker{node, 10 * list.systems.size()};
        RunAddressWalks(walker, known);
        RunLookups(walker, known);
        RunPositions(node, random);
      }
      EXPECT_TRUE(node.foreign.empty()) << "error code outside 1 to 31: " << *node.foreign.begin();
    }
    // Puts the intact bytes back so that the next case has just one damaged file.
    fdtest::WriteFile(nodelistDir + "/" + name, intact);
    // A failed ASSERT in a helper leaves only that helper, so the loop has to stop here by itself.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
