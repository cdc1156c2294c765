// Writes the seed corpora of the fuzz targets into DIR/TARGET (directory, pages, config, modern,
// cache, file and query), all made with the project's writer of compiled nodelists: intact
// directories of several shapes, and a few drawn trees that once made walks go round.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/parts.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// A file the writer did not produce becomes an empty part, which NodelistFiles::Write leaves out
// again. The parts keep their positions that way.
std::string ReadOrEmpty(const std::string& path) {
  if (!std::filesystem::exists(path)) return "";
  return Text(kestrel_test::ReadFile(path));
}

// Builds the directory target's first part, 24 bytes in a fixed order: options low byte first,
// flags, task, failEvery, the cache budget, two zero bytes and four positions of four bytes. A
// byte added or dropped would shift everything after it.
std::string Control(std::uint16_t options, std::uint8_t flags, std::uint8_t task,
                    std::uint8_t failEvery = 0) {
  std::string control;
  control += static_cast<char>(options & 0xFF);
  control += static_cast<char>(options >> 8);
  control += static_cast<char>(flags);
  control += static_cast<char>(task);
  control += static_cast<char>(failEvery);
  // Only flag 32 gives a budget. Options 0 then give 2, which is 8 KiB, and other options give 64,
  // which is 256 KiB; of main's variants the fifth takes the small one and the last the large one.
  control += static_cast<char>(flags & 32 ? (options == 0 ? 2 : 64) : 0);  // cache budget / 4 KiB
  control += std::string(2, '\0');
  // Positions: entry 0 of page 1 of each index, one past a page, another index's tag.
  for (std::uint32_t position : {0xFF000100u, 0xFE000100u, 0xFF000220u, 0x01000000u}) {
    // Low byte first, so 0xFF000220 is written as 20 02 00 FF.
    for (int shift = 0; shift < 32; shift += 8) control += static_cast<char>(position >> shift);
  }
  return control;
}

// Builds two zones of the same layout, each with a coordinator, its nets with a host, and the
// nodes and points below them. Sample(2, 1, 4) gives 24 systems: per zone 1 coordinator, 1 host, 4
// nodes and 3 points under each of nodes 3 and 9. The fanout changes the shape of the index trees
// and not the systems in them.
fdtest::Nodelist Sample(int fanout, int nets, int nodesPerNet) {
  fdtest::Nodelist list;
  list.nodelistFanout = fanout;
  list.userlistFanout = fanout;
  list.phoneFanout = fanout;
  // "=" records send the translation back to a shorter prefix; -32768 and -1 stand for the
  // defaults' costs; "Internet" and "/" shape the dialled text.
  list.phoneRules = {{"DOM", "0", 5},
                     {"INTL", "00", 40},
                     {"49", "0", 10},
                     {"49-89", "", 2},
                     {"49-89-55", "=", 3},
                     {"49-89-555", "=", -1},
                     {"49-89-5", "=", 7},
                     {"49-89-5555", "=", 9},
                     {"1-", "001-", 60},
                     {"44-20", "0044-20-", 30},
                     {"31", "Internet", 0},
                     {"33", "00-33-/#", -32768},
                     {"39", "Internet0039/9", 4}};
  // k counts nodes across nets and zones without starting again. Sources repeat after 3, phones
  // after 4 and sysop names after 7, so a full combination comes back only after 84 nodes.
  int k = 0;
  for (std::uint16_t zone = 1; zone <= 2; ++zone) {
    list.systems.push_back({.address = {zone, zone, 0, 0}, .sysop = "Zone_Coordinator"});
    for (int n = 0; n < nets; ++n) {
      // Nets are 100, 150 and so on. Text in other seeds names 1:100 and 2:150, so a change here
      // would turn those lookups into misses.
      const auto net = static_cast<std::uint16_t>(100 + 50 * n);
      list.systems.push_back({.address = {zone, net, 0, 0}, .sysop = "Net_Host"});
      for (int f = 1; f <= nodesPerNet; ++f, ++k) {
        // Node numbers go up in threes, which leaves gaps between the entries: 3 and 6 exist, 4
        // and 5 do not.
        const auto node = static_cast<std::uint16_t>(f * 3);
        const fdtest::Source sources[] = {fdtest::Source::Raw, fdtest::Source::NodeFda,
                                          fdtest::Source::NetPvt};
        // For k = 1 this is 1:100/6 with its record in FDNODE.FDA, sysop Sysop_1_Name, phone
        // 49-89-5551 and speed 33600. The dial commands in QuerySeeds use that number and
        // 33-1-203, which comes from k = 3.
        list.systems.push_back({.address = {zone, net, node, 0},
                                .source = sources[k % 3],
                                .sysop = "Sysop_" + std::to_string(k % 7) + "_Name",
                                .phone = k % 4 == 0   ? "-Unpublished-"
                                         : k % 4 == 1 ? "49-89-" + std::to_string(5550 + k)
                                         : k % 4 == 2 ? "31-20-" + std::to_string(100 + k)
                                                      : "33-1-" + std::to_string(200 + k),
                                .speed = k % 2 == 0 ? 9600u : 33600u,
                                .flags = k % 2 == 0 ? "CM,XA,V34" : "MO,V32B,ZYX",
                                .modemFlags = static_cast<std::uint32_t>(k * 2654435761u)});
        // Only nodes with an odd f get points, so a points search meets both kinds: 1:100/3 has
        // three and 1:100/6 has none.
        if (f % 2 == 1) {
          for (std::uint16_t p = 1; p <= 3; ++p) {
            list.systems.push_back({.address = {zone, net, node, p},
                                    .source = fdtest::Source::PointPvt,
                                    .sysop = "Point_" + std::to_string(p)});
          }
        }
      }
    }
  }
  return list;
}

struct Written {
  std::vector<std::string> files;  // in the order of the directory target's parts
};

Written WriteSample(const fdtest::Nodelist& list) {
  kestrel_test::TempDir dir;
  fdtest::WriteNodelist(dir.path(), list);
  Written written;
  for (const char* name : {"NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX", "PHONE.FDA", "FDNODE.FDA",
                           "NODELIST.001", "FDNET.PVT", "FDPOINT.PVT"}) {
    written.files.push_back(ReadOrEmpty(dir / name));
  }
  return written;
}

// The caller's number advances with each call, so all seeds of one directory must share one
// counter. Two counters over the same directory would both produce seed-000.
void Put(const std::string& dir, int& number, const std::string& bytes) {
  char name[32];
  std::snprintf(name, sizeof name, "seed-%03d", number++);
  fdtest::WriteFile(dir + "/" + name, bytes);
}

// Every child field of page k names page k + 1: the shape that once stalled every walk.
Written SharedChain() {
  fdtest::NodelistIndex nodes;
  fdtest::UserlistIndex users;
  for (int k = 1; k <= 5; ++k) {
    // Pages count from 1 and child 0 ends the chain, so page 5 is the leaf. Each page above it has
    // 33 child fields, leftChild and 32 times rightChild, all naming the same page. A walk that
    // follows every one of them reaches page 5 33^4 times, or 1185921.
    const std::uint32_t child = k < 5 ? static_cast<std::uint32_t>(k + 1) : 0;
    fdtest::Page<fdtest::NodeEntry> nodePage{.leftChild = child};
    fdtest::Page<fdtest::UserEntry> userPage{.leftChild = child};
    for (int i = 0; i < 32; ++i) {
      fdtest::NodeEntry entry;
      // Page 1 holds points 5000 to 5031 and page 5 holds 1000 to 1031. Lower pages sort before
      // their parent, which is right for the left child but puts the same entries out of order
      // when reached through a right child.
      entry.address = {1, 1, 1, static_cast<std::uint16_t>(1000 * (6 - k) + i)};
      entry.recordRef = 0x01000001;
      entry.rightChild = child;
      nodePage.entries.push_back(entry);
      fdtest::UserEntry user;
      user.nameKey = fdtest::MakeNameKey("John Doe");
      user.address = entry.address;
      user.recordRef = 0x01000001;
      user.rightChild = child;
      userPage.entries.push_back(user);
    }
    nodes.pages.push_back(nodePage);
    users.pages.push_back(userPage);
  }
  Written written = WriteSample(Sample(32, 1, 2));
  // Only the two indexes are replaced. The other six files stay as the intact sample wrote them.
  written.files[0] = Text(fdtest::Encode(nodes));
  written.files[1] = Text(fdtest::Encode(users));
  return written;
}

// USERLIST.FDX with two pages a level whose children alternate, all of one name, which only
// the step bound stops; NODELIST.FDX with entries out of order in one leaf.
Written SharedByTurns() {
  fdtest::UserlistIndex users;
  for (int level = 1; level <= 5; ++level) {
    for (int side = 0; side < 2; ++side) {
      // Page numbers follow from the push order: level L has pages 2L-1 and 2L. From level 1 an
      // even i leads to page 3 and an odd i to page 4, so neighbouring child fields differ while
      // both pages of a level share the same children. Level 5 is the leaf level.
      const auto below = [&](int i) -> std::uint32_t {
        return level == 5 ? 0 : static_cast<std::uint32_t>(2 * level + 1 + i % 2);
      };
      fdtest::Page<fdtest::UserEntry> page{.leftChild = below(0)};
      for (int i = 0; i < 32; ++i) {
        fdtest::UserEntry user;
        user.nameKey = fdtest::MakeNameKey("John Doe");
        // The addresses differ even though the name does not: level 2, side 1, entry 4 is node
        // 254. A side adds 50 and i stays below 32, so the two pages of a level do not overlap.
        user.address = {1, 1, static_cast<std::uint16_t>(level * 100 + side * 50 + i), 0};
        user.recordRef = 0x01000001;
        user.rightChild = below(i + 1);
        page.entries.push_back(user);
      }
      users.pages.push_back(page);
    }
  }
  fdtest::NodelistIndex nodes;
  fdtest::Page<fdtest::NodeEntry> leaf;
  // Besides the steps backwards, such as point 5 before point 3, the list holds 1:1/2 twice, so an
  // equal neighbour is covered as well as a smaller one.
  for (const fdtest::Address& a : std::vector<fdtest::Address>{{1, 1, 0, 0},
                                                               {1, 1, 1, 0},
                                                               {1, 1, 1, 1},
                                                               {1, 1, 1, 5},
                                                               {1, 1, 1, 3},
                                                               {1, 1, 0, 7},
                                                               {1, 1, 2, 0},
                                                               {1, 1, 2, 0},
                                                               {1, 2, 0, 0},
                                                               {1, 1, 9, 0},
                                                               {2, 2, 0, 0}}) {
    fdtest::NodeEntry entry;
    entry.address = a;
    entry.recordRef = 0x01000001;
    leaf.entries.push_back(entry);
  }
  nodes.pages.push_back(leaf);
  Written written = WriteSample(Sample(32, 1, 2));
  written.files[0] = Text(fdtest::Encode(nodes));
  written.files[1] = Text(fdtest::Encode(users));
  return written;
}

// The index files without their header page: the pages target's parts.
std::string Pages(const std::string& file, std::size_t pageSize) {
  // A file of one page or less has nothing after its header and gives an empty part. With pages of
  // 741 bytes, a file of 2223 keeps its last 1482.
  return file.size() > pageSize ? file.substr(pageSize) : "";
}

// Always one byte, with 1 standing in for files too short to have offset 8. The fields after it in
// the pages control part therefore keep their places.
std::string RootByte(const std::string& file) {
  return std::string(1, file.size() > 8 ? file[8] : '\1');
}

// Low byte first, as in Control: 300 gives 2C 01.
std::string Word(std::uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Each seed has three parts: an encoded setup, environment text and configuration text. The first
// three seeds vary the setup's paths over the same two texts, and the last two change the texts as
// well.
void ConfigSeeds(const std::string& dir) {
  int number = 0;
  // The keyword comes in three spellings of case, one address has no node and one line has no
  // name. A second Outbound follows, then a name of 78 letters after a point address. The last
  // line ends in LF alone, the others in CR LF.
  const std::string config =
      "; users for the mail gateway\r\n"
      "Outbound USERS.TXT\r\n"
      "System 2:250/101 east\r\n"
      "system 2:250/102 west\r\n"
      "SYSTEM 2:250/103 none\r\n"
      "System 2:250 nonode\r\n"
      "System 2:250/101\r\n"
      "Outbound SECOND.TXT\r\n"
      "System 2:250/101.5 point "
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz\n";
  const std::string environment = "TASK=3\nHOME=C:\\HOME\nNODES=NODELIST\n";
  // The names in brackets cover variables that the environment text sets (HOME, NODES), one it
  // does not (UNSET), the same date letters in both cases, a bracket never closed and a very long
  // name.
  const std::vector<std::vector<std::string>> paths = {
      {"C:\\FD\\", "$[SYSPATH]SEM\\", "C:\\FD\\$[NODES]\\"},
      {"$[HOME]\\FD$[PADTASK]\\", "C:\\SEM$[YYYY]$[MM]$[DD]\\", "$[yy]$[UNSET]\\NL"},
      {"C:\\A", "$[SYSPATH", "$[LONGER_THAN_ANY_FIELD_CAN_HOLD_ONCE_IT_IS_EXPANDED]"}};
  for (const auto& p : paths) {
    Put(dir, number,
        fuzz::Join({Text(fdtest::EncodeSetup(p[0], p[1], p[2])), environment, config}));
  }
  Put(dir, number, fuzz::Join({Text(fdtest::EncodeSetup("C:\\FD\\", "", "", 100)), "", config}));
  // TASK is above 65535 here, the most 16 bits hold, and the System line comes before any
  // Outbound.
  Put(dir, number,
      fuzz::Join({Text(fdtest::EncodeSetup("C:\\FD\\", "C:\\S\\", "C:\\N\\")),
                  "FD=sub\nTASK=70000\n", "System 1:1/1 x\nOutbound OUT\n"}));
}

// The modern layer: each sample opened each way, with changes after the open and failed
// allocations (control bytes as fuzz/modern_fuzzer.cpp reads them).
void ModernSeeds(const std::string& dir, const std::vector<Written>& samples,
                 const std::string& texts) {
  int number = 0;
  // The strings are built from lists of characters because most bytes are zero, and a string
  // literal converted to std::string would stop at the first zero.
  const std::string controls[] = {
      {'\x00', '\x00', '\x00', '\x00', '\x00'}, {'\x03', '\x00', '\x00', '\x00', '\x02'},
      {'\x04', '\x1F', '\x00', '\x00', '\x00'}, {'\x08', '\x03', '\x00', '\x00', '\x00'},
      {'\x10', '\x13', '\x00', '\x00', '\x00'}, {'\x00', '\x00', '\x05', '\x00', '\x00'},
      {'\x01', '\x00', '\x09', '\x01', '\x07'}, {'\x0C', '\xFF', '\x00', '\x00', '\x00'}};
  for (std::size_t s = 0; s < samples.size(); ++s) {
    // Stepping by the number of samples deals each control out once. With 6 samples and 8
    // controls, sample 0 gets controls 0 and 6, sample 1 gets 1 and 7, and the others one each, 8
    // seeds in all.
    for (std::size_t v = s; v < std::size(controls); v += samples.size()) {
      std::vector<std::string> parts = {controls[v]};
      parts.insert(parts.end(), samples[s].files.begin(), samples[s].files.end());
      // texts has to end in LF, or its last line would run into the first address. The addresses
      // go from ones the samples hold to the largest 16-bit values and a line that is no address.
      parts.push_back(texts + "1:100/3\n2:2/0.0\n1:100/3.2\n65535:65535/65535.65535\n1:x\n");
      Put(dir, number, fuzz::Join(parts));
    }
  }
}

// The page cache: budgets of a few pages, the options, and walks that cross many runs.
void CacheSeeds(const std::string& dir, const std::vector<Written>& samples) {
  int number = 0;
  // Operations: zones, nets, nodes, points, a name, a lookup, empty, budget (low 3 bits).
  const std::string walks = {'\x00', '\x01', '\x0A', '\x12', '\x1B', '\x04', '\x0C', '\x05',
                             '\x2D', '\x06', '\x0F', '\x02', '\x07', '\x03', '\x14'};
  // Four leading bytes differ from string to string and the same 15 operations follow. An
  // operation's low three bits index the list above: 0x1B has 3, a points walk, and 0x0F has 7, a
  // budget.
  const std::string controls[] = {std::string{'\x03', '\x00', '\x10', '\x00'} + walks,
                                  std::string{'\x10', '\x03', '\x00', '\x03'} + walks,
                                  std::string{'\x06', '\x0C', '\x40', '\x00'} + walks,
                                  std::string{'\x40', '\x00', '\x02', '\x02'} + walks,
                                  std::string{'\x01', '\x0F', '\x08', '\x05'} + walks};
  for (std::size_t s = 0; s < samples.size(); ++s) {
    // Samples at even places take controls 0, 2 and 4, those at odd places 1 and 3. Six samples
    // give 15 seeds.
    for (std::size_t v = s % 2; v < std::size(controls); v += 2) {
      std::vector<std::string> parts = {controls[v]};
      parts.insert(parts.end(), samples[s].files.begin(), samples[s].files.end());
      parts.push_back("Sysop_3_Name\nNet_Host\nZone_\n");
      Put(dir, number, fuzz::Join(parts));
    }
  }
}

// The file object: each kind of read over a nodelist file, then the file changed under it.
void FileSeeds(const std::string& dir, const std::vector<Written>& samples) {
  int number = 0;
  // An operation is five bytes, a code and four arguments, so op(3, 0, 10, 2, 0) gives 03 00 0A 02
  // 00. Keeping that width matters because the operations are joined with nothing between them.
  const auto op = [](std::uint8_t code, std::uint8_t a0, std::uint8_t a1, std::uint8_t a2,
                     std::uint8_t a3) {
    return std::string{static_cast<char>(code), static_cast<char>(a0), static_cast<char>(a1),
                       static_cast<char>(a2), static_cast<char>(a3)};
  };
  const std::string reads = op(3, 0, 10, 2, 0) + op(4, 0x20, 255, 4, 0) + op(5, 0x10, 81, 0, 0) +
                            op(6, 0x50, 200, 1, 0) + op(7, 0x80, 30, 0, 0) + op(8, 0, 0, 0, 0) +
                            op(0, 0, 0, 0, 0x80) + op(9, 40, 0, 0, 0) + op(9, 95, 0, 0, 0) +
                            op(1, 3, 7, 1, 0) + op(2, 0, 100, 0, 0) + op(0, 0, 0, 2, 0x80);
  const std::string far = op(5, 0, 8, 0, 0) + op(6, 3, 2, 0, 0x82) + op(5, 1, 4, 0, 0x80) +
                          op(3, 0, 4, 0, 0x81) + op(4, 0, 4, 0, 0x83);
  // The same operation 5 stands on both sides of operation 12, so one read is tried before and
  // after a change. Codes 10 to 15 appear only in this sequence.
  const std::string changes = op(5, 0, 64, 2, 0) + op(12, 100, 0, 0, 0) + op(5, 0, 64, 2, 0) +
                              op(3, 0, 64, 2, 0) + op(13, 0, 9, 3, 0) + op(8, 0, 0, 0, 0) +
                              op(14, 0, 0, 0, 0) + op(4, 0, 64, 0, 0) + op(15, 0, 0, 0, 0) +
                              op(3, 0, 64, 0, 0) + op(10, 0, 0, 0, 0) + op(11, 0, 0, 0, 0) +
                              op(3, 0, 1, 0, 0);
  // These are positions in Written::files, in the order WriteSample reads the names. Four files
  // with three sequences each make 12 seeds, and the one after the loop runs the operations over
  // an empty file.
  const std::size_t files[] = {0, 3, 4, 5};  // NODELIST.FDX, PHONE.FDA, FDNODE.FDA, raw
  for (const std::size_t f : files) {
    for (const std::string& ops : {reads, far, changes}) {
      Put(dir, number, fuzz::Join({ops, samples[1].files[f]}));
    }
  }
  Put(dir, number, fuzz::Join({reads + changes, ""}));
}

// kestrel-query: each command, found each way (control bytes as fuzz/query_fuzzer.cpp reads
// them), with and without --json and --raw, and the usage errors.
void QuerySeeds(const std::string& dir, const std::vector<Written>& samples) {
  int number = 0;
  // Each string is one command line with an argument to a line, so options can stand before or
  // after an address. The position in this list also selects the sample and the control bytes
  // below, so a command inserted in the middle changes the seeds after it.
  const std::vector<std::string> commands = {"zones",
                                             "nets\n1",
                                             "nodes\n1:100\n--json",
                                             "points\n1:100/3\n--json",
                                             "node\n1:100/3\n--raw",
                                             "node\n--json\n2:150/9",
                                             "sysop\nSysop_3\n--json",
                                             "sysop\nSysop\n3",
                                             "dial\n49-89-5551",
                                             "dial\n--json\n33-1-203",
                                             "--help\npoints",
                                             "--version",
                                             "points\n1:100",
                                             "zones\nextra",
                                             "--no-lock\nnets\n2\n--json\n--raw",
                                             "node\n--\n-1:2/3"};
  for (std::size_t c = 0; c < commands.size(); ++c) {
    // The intact samples for most commands, the drawn trees for the last few.
    const Written& sample = c < 13 ? samples[c % 3] : samples[3 + c % 3];
    // The flags are spread by the command's position. For c = 5 they are 1, 4, 8 and 64, which
    // make 77; for c = 0 they are 8 and 16, which make 24.
    const std::uint8_t flags = static_cast<std::uint8_t>(
        c % 4 | (c & 4) | (c % 5 == 0 ? 8 : 0) | (c % 3 == 0 ? 16 : 0) | (c % 4 == 1 ? 64 : 0));
    // Five bytes, mostly zero after the flags. The second is 5 for c = 3 and 10, the fourth is 4
    // for c = 7 and 15, and the last is 3 for c = 13. The third follows c % 5, which stops at 4,
    // so only c = 11 gives it 5.
    std::string control = {static_cast<char>(flags), static_cast<char>(c % 7 == 3 ? 5 : 0),
                           static_cast<char>(c == 11 ? 5 : c % 5),
                           static_cast<char>(c % 8 == 7 ? 4 : 0),
                           static_cast<char>(c == 13 ? 3 : 0)};
    std::vector<std::string> parts = {control, commands[c]};
    parts.insert(parts.end(), sample.files.begin(), sample.files.end());
    Put(dir, number, fuzz::Join(parts));
  }
}

}  // namespace

// Makes the samples once and hands the same vector to the seed functions. Its order is part of
// their contract: FileSeeds takes samples[1], and QuerySeeds indexes up to samples[5], so fewer
// than six would read past the end.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string directory = out + "/directory";
  const std::string pages = out + "/pages";
  const std::string config = out + "/config";
  const std::string modern = out + "/modern";
  const std::string cache = out + "/cache";
  const std::string file = out + "/file";
  const std::string query = out + "/query";
  // The directories have to exist before the first Put, which only builds a file name inside them.
  for (const std::string& dir : {directory, pages, config, modern, cache, file, query})
    std::filesystem::create_directories(dir);

  std::vector<Written> samples;
  samples.push_back(WriteSample(Sample(2, 1, 4)));
  // The largest sample, 66 systems: two nets a zone, each with six nodes and nine points.
  // FileSeeds reads its files from here.
  samples.push_back(WriteSample(Sample(32, 2, 6)));
  samples.push_back(WriteSample(Sample(5, 2, 5)));
  {
    fdtest::Nodelist list = Sample(3, 1, 5);
    list.selector = 1;
    list.emptyPhoneTable = true;
    samples.push_back(WriteSample(list));
  }
  samples.push_back(SharedChain());
  samples.push_back(SharedByTurns());

  int number = 0;
  const std::string texts =
      "Sysop 3 "
      "Name\nPoint_\n49-89-5551\n49-89-55551\n49-99-1234\n1-212-555\n31-20-1\n33-1-2\n7-495-1\n";
  struct Variant {
    std::uint16_t options;
    std::uint8_t flags;
    std::uint8_t failEvery;
  };
  // Options: none, every file opened for each operation, no resident roots, and the index alone
  // on demand. Flags as the directory target reads them.
  const Variant variants[] = {{0, 1 | 4, 0}, {0x00FF, 8, 0}, {0x0700, 2, 0}, {0x0001, 16, 0},
                              {0, 32, 0},    {0, 1, 7},      {0x00FF, 0, 3}, {0x0700, 32, 0}};
  // Deals the variants out as ModernSeeds does its controls, so samples 0 and 1 get two and the
  // rest one. The sample's place also goes into the control part as the task byte.
  for (std::size_t s = 0; s < samples.size(); ++s) {
    for (std::size_t v = s; v < std::size(variants); v += samples.size()) {
      const Variant& variant = variants[v];
      std::vector<std::string> parts = {
          Control(variant.options, variant.flags, static_cast<std::uint8_t>(s), variant.failEvery)};
      parts.insert(parts.end(), samples[s].files.begin(), samples[s].files.end());
      parts.push_back(texts);
      Put(directory, number, fuzz::Join(parts));
    }
  }

  // The counter starts again because the pages directory is numbered separately.
  number = 0;
  for (const Written& sample : samples) {
    const std::string& nodes = sample.files[0];
    const std::string& users = sample.files[1];
    // Two root bytes and four words make 10 bytes, and the name takes the rest. The words are the
    // numbers of 1:100/3.1, the first point Sample creates, so the intact trees hold an entry for
    // it.
    const std::string control = RootByte(nodes) + RootByte(users) + Word(1) + Word(100) + Word(3) +
                                Word(1) + "Sysop 1 Name";
    // The two indexes have pages of different sizes, 741 and 1061 bytes, and each must be cut by
    // its own, or the first page would not start at the beginning of its part.
    Put(pages, number, fuzz::Join({control, Pages(nodes, 741), Pages(users, 1061)}));
  }

  ConfigSeeds(config);
  ModernSeeds(modern, samples, texts);
  CacheSeeds(cache, samples);
  FileSeeds(file, samples);
  QuerySeeds(query, samples);
  return 0;
}
