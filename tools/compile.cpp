// fdcompile's compile: see compile.h.
//
// The lists are read piece by piece, and never held. The reading copies each list into its place
// in the directory and keeps one fixed-size slot per system (its address, its name key, where its
// record is); the slots are sorted by address to keep the first entry of each address and to
// write NODELIST.FDX, then by name key to write USERLIST.FDX, both page by page. A list too large
// for the offsets of record references writes its records to FDNODE.FDA: as it is read, when its
// size tells so at the start and those records turn out to be the ones to write, and otherwise
// from a second reading, which checks that it saw the bytes the first one saw.
#include "tools/compile.h"

#include <kestrel/platform/text_conversion.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "nodelist/layout.h"
#include "platform/platform.h"
#include "tools/block_array.h"
#include "tools/nodelist_text.h"
#include "tools/radix_sort.h"
#include "tools/text_stream.h"
#include "writer/nodelist_writer.h"

namespace fdc {
namespace {

using fdtest::Address;
using fdtest::Source;

// One list given to the compile.
struct List {
  const std::string* path = nullptr;
  Source source = Source::Raw;
  std::unique_ptr<FileBytes> file;
  std::vector<Warning> warnings;
  std::uint64_t textSize = 0;  // the size of its text (in the code page), as read first
  std::uint64_t fileSize = 0;  // the size and digest of the file, as read first
  std::uint64_t digest = 0;
  bool moved = false;          // too large for the offsets of record references: its records go to
                               // FDNODE.FDA
  std::size_t recordsPut = 0;  // the records put to FDNODE.FDA as it was read
};

// A system as the compile holds it.
struct Slot {
  // Zone, net, node and point, 16 bits each from the highest: ordered as addresses are.
  std::uint64_t address;
  // Bytes 1 to 8 of the name key as a big-endian number (byte 0 is the same in every key), and
  // bytes 9 to 15 followed by the flags below: compared without the flags, the numbers are
  // ordered as the keys are.
  std::uint64_t keyHigh;
  std::uint64_t keyLow;
  // The offset of the fields in the list's text, or the FDNODE.FDA record number when the list
  // is moved there.
  std::uint32_t position;
  std::uint32_t line;  // the line in its list
};
static_assert(sizeof(Slot) == 32);

constexpr std::uint64_t kPointListFlag = 1;  // a system of the point list (the second list)
constexpr std::uint64_t kBossEntryFlag = 2;  // ListedSystem::bossEntry
constexpr std::uint64_t kFlagBits = 0xFF;

std::size_t ListOf(const Slot& s) { return (s.keyLow & kPointListFlag) != 0 ? 1 : 0; }

std::uint64_t Packed(const Address& a) {
  return std::uint64_t{a.zone} << 48 | std::uint64_t{a.net} << 32 | std::uint64_t{a.node} << 16 |
         a.point;
}

Address Unpacked(std::uint64_t a) {
  return {static_cast<std::uint16_t>(a >> 48), static_cast<std::uint16_t>(a >> 32),
          static_cast<std::uint16_t>(a >> 16), static_cast<std::uint16_t>(a)};
}

std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

using Slots = BlockArray<Slot>;

// The order of USERLIST.FDX: the name key, then the address.
std::array<std::uint64_t, 3> NameOrderKey(const Slot& s) {
  return {s.keyHigh, s.keyLow & ~kFlagBits, s.address};
}

// The most entries of NODELIST.FDX whose copy (12 bytes each) is made, so that the index is
// written while the names are sorted: a copy of 2 MiB at most, which keeps a compile of large
// lists in its memory.
constexpr std::size_t kCopiedIndexEntries = 2 * 1024 * 1024 / 12;

// The threads that sort the names: a few, as the processors allow.
int SortThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// Hands out the bytes of a source and writes them to a file (none: they are only read).
class CopyingSource : public ByteSource {
 public:
  CopyingSource(ByteSource& source, fdtest::OutputFile* out) : source_(source), out_(out) {}

  std::size_t Read(char* data, std::size_t size) override {
    const std::size_t got = source_.Read(data, size);
    if (out_ != nullptr) out_->Write(data, got);
    return got;
  }

 private:
  ByteSource& source_;
  fdtest::OutputFile* out_;
};

// A list's text: the file's bytes, or the UTF-8 file's bytes in the code page.
class ListText {
 public:
  ListText(FileBytes& file, const std::string& path, bool utf8, int codePage) : file_(file) {
    if (utf8) converted_.emplace(file, path, codePage);
  }
  ByteSource& Bytes() { return converted_ ? static_cast<ByteSource&>(*converted_) : file_; }

 private:
  FileBytes& file_;
  std::optional<Utf8Bytes> converted_;
};

std::string Location(const std::string& path, int line) {
  return path + ":" + std::to_string(line);
}

// An address as FidoNet writes it: z:n/f, and z:n/f.p for a point.
std::string AddressText(const Address& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

int CodePageOf(const CompileSettings& settings) {
  if (settings.codePage != 0) return settings.codePage;
  const char* named = platform::GetEnv("KESTREL_CODEPAGE");
  if (named == nullptr || *named == '\0') return 437;
  const int codePage = platform::NodelistCodePage();
  if (!platform::ConvertsCodePage(codePage)) {
    throw CompileError(
        "KESTREL_CODEPAGE names no code page that fdcompile knows (437, 850, "
        "866); give one with --codepage");
  }
  return codePage;
}

// The name of a list's copy in the directory.
std::string CopyName(const List& list, const CompileSettings& settings) {
  return list.source == Source::Raw ? "NODELIST." + settings.extension : "FDPOINT.PVT";
}

// The file of a name ("/NAME") in the directory, which the file written in the staging directory
// is to replace, compared with as it is written (fdtest::OutputFile); none when the files are
// written into the directory itself.
std::string KeptPath(const CompileSettings& settings, const std::string& name) {
  return settings.staging.empty() ? std::string() : settings.directory + name;
}

// The reading of a list: copied to its place, its systems as slots, its warnings, its size and
// digest. A point list too large for the offsets of record references leaves FDPOINT.PVT empty:
// its records go to FDNODE.FDA. Given records, each system's record is put there as it is read,
// numbered in the order of the lines, and the number is its slot's position.
void ReadSystems(List& list, std::size_t index, const CompileSettings& settings, int codePage,
                 const fdtest::NameKeys& names, Slots& slots, fdtest::NodeDataFile* records) {
  const std::string& written = settings.staging.empty() ? settings.directory : settings.staging;
  const std::string path = written + "/" + CopyName(list, settings);
  // A point list that will not be kept is not copied when its size tells so already (a UTF-8
  // text may shrink in the code page).
  const bool dropped = list.source == Source::PointPvt && !settings.utf8 &&
                       list.file->Length() > fdtest::kTextFileLimit;
  // A list whose size keeps it within the offsets (its text in the code page is no longer than
  // the file) is read once: its bytes need no digest.
  if (list.file->Length() <= fdtest::kTextFileLimit) list.file->StopDigest();
  // The copy already in place, when there is one to compare with: a copy that would write the
  // same bytes leaves it as it is.
  const std::string kept = KeptPath(settings, "/" + CopyName(list, settings));
  bool same = false;
  {
    fdtest::OutputFile out(path, kept);
    ListText bytes(*list.file, *list.path, settings.utf8, codePage);
    CopyingSource copy(bytes.Bytes(), dropped ? nullptr : &out);
    TextLines text(copy);
    const std::uint64_t listFlag = index == 0 ? 0 : kPointListFlag;
    ReadList(
        text, list.source == Source::Raw ? ListKind::Nodelist : ListKind::PointList,
        [&](const ListedSystem& s) {
          const fdtest::NameKey key = names.OfField(s.sysop);
          Slot slot;
          slot.address = Packed(s.address);
          slot.keyHigh = BigEndian(key.data() + 1, 8);
          slot.keyLow =
              BigEndian(key.data() + 9, 7) << 8 | listFlag | (s.bossEntry ? kBossEntryFlag : 0);
          // Only a list within the offsets of record references uses them.
          slot.position = static_cast<std::uint32_t>(
              std::min<std::uint64_t>(s.offset, std::numeric_limits<std::uint32_t>::max()));
          if (records != nullptr) {
            slot.position = static_cast<std::uint32_t>(list.recordsPut);
            records->PutFields(slot.position, s.fields);
            ++list.recordsPut;
          }
          slot.line = static_cast<std::uint32_t>(s.line);
          slots.push_back(slot);
        },
        list.warnings);
    out.Close();
    same = out.SameAsKept();
    list.textSize = text.Size();
  }
  list.fileSize = list.file->Size();
  list.digest = list.file->Digest();
  list.moved = list.textSize > fdtest::kTextFileLimit;
  if (list.moved && list.source == Source::PointPvt && !dropped) {
    // Its records go to FDNODE.FDA, and FDPOINT.PVT is left empty.
    fdtest::OutputFile empty(path, kept);
    empty.Close();
    same = empty.SameAsKept();
  }
  // A file left out of the staging directory leaves the file in place as it is.
  if (!same && settings.finished) settings.finished(path);
}

// The slots of all lists in address order, and in the lists' order and their lines' order where
// addresses are equal: each list's slots are sorted (a list in address order already is left as
// it is), then merged, each list giving its blocks to the merged slots as the merge passes them
// (a list read by another thread gives them all the same).
Slots InAddressOrder(std::vector<Slots>& perList) {
  const auto before = [](const Slot& a, const Slot& b) {
    return a.address != b.address ? a.address < b.address : a.line < b.line;
  };
  for (Slots& slots : perList) {
    if (!std::is_sorted(slots.begin(), slots.end(), before)) {
      std::sort(slots.begin(), slots.end(), before);
    }
  }
  if (perList.size() == 1) return std::move(perList[0]);
  Slots& nodes = perList[0];
  Slots& points = perList[1];
  Slots merged;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < nodes.size() || j < points.size()) {
    const bool fromNodes =
        j == points.size() || (i < nodes.size() && nodes[i].address <= points[j].address);
    merged.push_back(fromNodes ? nodes[i++] : points[j++]);
    if ((merged.size() & 1023) == 0) {
      nodes.release_before(i, &merged);
      points.release_before(j, &merged);
    }
  }
  return merged;
}

// Keeps the first slot of every address in the lists' order and warns about the others; a Boss
// line's entry gives way to the nodelist's without a word. The slots are in address order.
void KeepFirstOfEachAddress(Slots& slots, std::vector<List>& lists) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Slot s = slots[i];
    if (kept == 0 || slots[kept - 1].address != s.address) {
      slots[kept++] = s;
      continue;
    }
    if ((s.keyLow & kBossEntryFlag) != 0) continue;
    const Slot& first = slots[kept - 1];
    lists[ListOf(s)].warnings.push_back(
        {static_cast<int>(s.line),
         AddressText(Unpacked(s.address)) + " is listed already at " +
             Location(*lists[ListOf(first)].path, static_cast<int>(first.line)) +
             "; this entry is skipped"});
  }
  slots.shrink(kept);
}

std::size_t PrintWarnings(std::vector<List>& lists) {
  std::size_t count = 0;
  for (List& list : lists) {
    std::stable_sort(list.warnings.begin(), list.warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    for (const Warning& w : list.warnings) {
      std::fprintf(stderr, "%s: warning: %s\n", Location(*list.path, w.line).c_str(),
                   w.text.c_str());
    }
    count += list.warnings.size();
  }
  return count;
}

std::string Counted(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// A text data file too large for the offsets of record references gives its records to
// FDNODE.FDA, whose references count records: they are numbered in address order.
// Returns whether every record number is the position its slot held already, and as many as the
// records put while the lists were read: then those records are the ones to write.
bool MoveLargeTextFiles(Slots& slots, std::vector<List>& lists) {
  for (List& list : lists) {
    if (!list.moved) continue;
    const std::size_t moved = static_cast<std::size_t>(std::count_if(
        slots.begin(), slots.end(), [&](const Slot& s) { return &lists[ListOf(s)] == &list; }));
    std::printf(
        "%s would pass %zu bytes, the most a record reference can address: its %zu "
        "records go to FDNODE.FDA\n",
        list.source == Source::Raw ? "The raw nodelist" : "FDPOINT.PVT", fdtest::kTextFileLimit,
        moved);
  }
  std::uint32_t record = 0;
  bool asPut = true;
  for (Slot& s : slots) {
    if (!lists[ListOf(s)].moved) continue;
    asPut = asPut && s.position == record;
    s.position = record++;
  }
  std::size_t put = 0;
  for (const List& list : lists) put += list.recordsPut;
  return asPut && put == record;
}

std::uint32_t RefOf(const Slot& s, const std::vector<List>& lists) {
  const List& list = lists[ListOf(s)];
  return list.moved ? fdtest::NodeDataRecordRef(s.position)
                    : fdtest::TextRecordRef(list.source, s.position);
}

// The record fields of a system's line: the line from its third field on.
std::string_view FieldsOfLine(std::string_view line) {
  const std::size_t first = line.find(',');
  const std::size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
  return second == std::string_view::npos ? std::string_view() : line.substr(second + 1);
}

// Whether the slots of each list come in the order of its lines, as they do in address order for
// a list written in address order.
bool EachListInLineOrder(const Slots& slots, std::size_t lists) {
  std::vector<std::uint32_t> last(lists, 0);
  for (const Slot& s : slots) {
    std::uint32_t& line = last[ListOf(s)];
    if (s.line < line) return false;
    line = s.line;
  }
  return true;
}

// The second reading of a list too large for the offsets of record references: its records
// into FDNODE.FDA. The slots of each list come in the order of its lines.
void WriteMovedRecords(List& list, std::size_t index, const Slots& slots,
                       const CompileSettings& settings, int codePage,
                       fdtest::NodeDataFile& nodeData) {
  list.file->Rewind();
  ListText bytes(*list.file, *list.path, settings.utf8, codePage);
  const auto ofList = [&](Slots::const_iterator it) {
    return std::find_if(it, slots.end(), [&](const Slot& s) { return ListOf(s) == index; });
  };
  auto next = ofList(slots.begin());
  TextLines text(bytes.Bytes());
  TextLine line;
  while (text.Next(line)) {
    if (next == slots.end() || next->line != static_cast<std::uint32_t>(line.number)) continue;
    nodeData.PutFields(next->position, FieldsOfLine(line.text));
    next = ofList(next + 1);
  }
  char rest[4096];
  while (text.ReadRest(rest, sizeof rest) > 0) {
  }
  if (list.file->Size() != list.fileSize || list.file->Digest() != list.digest) {
    throw CompileError(*list.path + ": changed while it was compiled; compile it again");
  }
}

}  // namespace

int CompileLists(const CompileSettings& settings) {
  std::vector<List> lists(settings.points.empty() ? 1 : 2);
  lists[0].path = &settings.nodelist;
  lists[0].source = Source::Raw;
  lists[0].file = std::make_unique<FileBytes>(settings.nodelist);
  if (lists.size() > 1) {
    lists[1].path = &settings.points;
    lists[1].source = Source::PointPvt;
    lists[1].file = std::make_unique<FileBytes>(settings.points);
  }
  const int codePage = CodePageOf(settings);
  const fdtest::NameKeys names(codePage);
  // The files go to the staging directory when there is one (tools/install_files.h).
  const std::string& written = settings.staging.empty() ? settings.directory : settings.staging;
  fdtest::MakeDirectory(written);
  // Each file is compared with the file in place as it is written; one that came out byte for
  // byte the same is gone from the staging directory, and is not handed on.
  const auto kept = [&](const char* name) { return KeptPath(settings, name); };
  const auto finished = [&](const char* name) {
    const std::string path = written + name;
    if (settings.finished && std::filesystem::exists(path)) settings.finished(path);
  };
  // The small files, whose bytes the lists do not change, first: they are on the disk by the end.
  for (const char* name : {"/FDNET.PVT", lists.size() == 1 ? "/FDPOINT.PVT" : nullptr}) {
    if (name == nullptr) continue;
    fdtest::OutputFile(written + name, kept(name)).Close();
    finished(name);
  }
  fdtest::WriteDefaultPhoneTable(written, settings.nationalPrefix, settings.internationalPrefix,
                                 KeptPath(settings, ""));
  finished("/PHONE.FDX");
  finished("/PHONE.FDA");
  fdtest::WriteFile(written + "/SETUP.FD",
                    fdtest::EncodeSetup(settings.setupPath, settings.setupPath, settings.setupPath),
                    kept("/SETUP.FD"));
  finished("/SETUP.FD");
  // A point list whose size sends it to FDNODE.FDA, beside a nodelist whose size keeps it out,
  // has its records put there as it is read, numbered in the order of its lines. They stand when
  // that is their address order and every system is kept, as in a list written in address order
  // with no address twice; otherwise they are put again from a second reading.
  std::optional<fdtest::NodeDataFile> recordsWhileRead;
  if (lists.size() == 2 && !settings.utf8 && lists[1].file->Length() > fdtest::kTextFileLimit &&
      lists[0].file->Length() <= fdtest::kTextFileLimit) {
    recordsWhileRead.emplace(written + "/FDNODE.FDA", kept("/FDNODE.FDA"));
  }
  // The nodelist is read by a thread of its own while the point list is read; a failure of the
  // nodelist's reading is told before one of the point list's.
  std::vector<Slots> perList(lists.size());
  const auto readNodelist = [&] {
    ReadSystems(lists[0], 0, settings, codePage, names, perList[0], nullptr);
  };
  if (lists.size() == 1) {
    readNodelist();
  } else {
    std::exception_ptr nodelistFailure;
    std::exception_ptr pointsFailure;
    std::jthread nodelistReader([&] {
      try {
        readNodelist();
      } catch (...) {
        nodelistFailure = std::current_exception();
      }
    });
    try {
      ReadSystems(lists[1], 1, settings, codePage, names, perList[1],
                  recordsWhileRead ? &*recordsWhileRead : nullptr);
    } catch (...) {
      pointsFailure = std::current_exception();
    }
    nodelistReader.join();
    if (nodelistFailure) std::rethrow_exception(nodelistFailure);
    if (pointsFailure) std::rethrow_exception(pointsFailure);
  }
  Slots slots = InAddressOrder(perList);
  perList.clear();
  KeepFirstOfEachAddress(slots, lists);
  const std::size_t warnings = PrintWarnings(lists);
  if (slots.empty()) throw CompileError(settings.nodelist + ": lists no systems");
  if (settings.strict && warnings > 0) {
    std::fprintf(stderr, "fdcompile: %s and --strict: nothing was written\n",
                 Counted(warnings, "warning").c_str());
    return 1;
  }

  const bool recordsStand = MoveLargeTextFiles(slots, lists) && recordsWhileRead;
  for (const Slot& s : slots) RefOf(s, lists);  // a reference past its bits fails here, first
  if (recordsStand) {
    recordsWhileRead->Close();
    finished("/FDNODE.FDA");
  }
  recordsWhileRead.reset();
  // NODELIST.FDX: in address order. When a copy of what its entries hold is small, a thread of
  // its own writes it from the copy while the names are sorted; otherwise it is written first.
  const std::string nodelistIndex = written + "/NODELIST.FDX";
  const std::size_t count = slots.size();
  const auto writeNodelistIndex = [&](const std::function<fdtest::NodeEntry(std::size_t)>& at) {
    fdtest::WriteNodelistIndex(nodelistIndex, count, at, settings.extension, settings.countryCode,
                               kept("/NODELIST.FDX"));
    finished("/NODELIST.FDX");
  };
  std::exception_ptr nodelistIndexFailure;
  std::jthread nodelistIndexWriter;
  if (slots.size() <= kCopiedIndexEntries) {
    std::vector<std::uint64_t> addresses(slots.size());
    std::vector<std::uint32_t> refs(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      addresses[i] = slots[i].address;
      refs[i] = RefOf(slots[i], lists);
    }
    nodelistIndexWriter =
        std::jthread([&, addresses = std::move(addresses), refs = std::move(refs)] {
          try {
            writeNodelistIndex([&](std::size_t i) {
              fdtest::NodeEntry entry;
              entry.recordRef = refs[i];
              entry.address = Unpacked(addresses[i]);
              return entry;
            });
          } catch (...) {
            nodelistIndexFailure = std::current_exception();
          }
        });
  } else {
    writeNodelistIndex([&](std::size_t i) {
      fdtest::NodeEntry entry;
      entry.recordRef = RefOf(slots[i], lists);
      entry.address = Unpacked(slots[i].address);
      return entry;
    });
  }

  // FDNODE.FDA before USERLIST.FDX, so that it is on the disk by the end: the records of a list
  // moved there are read in the order of its lines.
  if (!recordsStand) {
    const bool anyMoved =
        std::any_of(lists.begin(), lists.end(), [](const List& l) { return l.moved; });
    if (anyMoved && !EachListInLineOrder(slots, lists.size())) {
      RadixSort(
          slots,
          [](const Slot& s) { return std::array<std::uint64_t, 1>{ListOf(s) << 32 | s.line}; },
          SortThreads());
    }
    fdtest::NodeDataFile nodeData(written + "/FDNODE.FDA", kept("/FDNODE.FDA"));
    for (std::size_t i = 0; i < lists.size(); ++i) {
      if (lists[i].moved) WriteMovedRecords(lists[i], i, slots, settings, codePage, nodeData);
    }
    nodeData.Close();
    finished("/FDNODE.FDA");
  }

  // USERLIST.FDX: name keys in order, ties by address.
  RadixSort(
      slots, [](const Slot& s) { return NameOrderKey(s); }, SortThreads());
  fdtest::WriteUserlistIndex(
      written + "/USERLIST.FDX", slots.size(),
      [&](std::size_t i) {
        const Slot& s = slots[i];
        fdtest::UserEntry entry;
        entry.recordRef = RefOf(s, lists);
        entry.nameKey[0] = fdn::kNameKeyLead;
        for (int b = 0; b < 8; ++b) {
          entry.nameKey[1 + b] = static_cast<std::uint8_t>(s.keyHigh >> (56 - 8 * b));
        }
        for (int b = 0; b < 7; ++b) {
          entry.nameKey[9 + b] = static_cast<std::uint8_t>(s.keyLow >> (56 - 8 * b));
        }
        entry.address = Unpacked(s.address);
        return entry;
      },
      kept("/USERLIST.FDX"));
  finished("/USERLIST.FDX");

  std::printf("Compiled %zu systems into %s (SETUP.FD paths: %s); %s\n", slots.size(),
              settings.directory.c_str(), settings.setupPath.c_str(),
              Counted(warnings, "warning").c_str());
  return 0;
}

}  // namespace fdc
