// Large lists: a whole compiled nodelist directory from systems whose texts the caller holds,
// with every file written as it is made.
//
// The text records are written in address order, each line's reference counted as it goes, or a
// text kept as given is written as it is, each reference the offset of its fields in it; the
// FDNODE.FDA records one by one. The two indices are written page by page in page-number order:
// the trees have the shape BuildTree gives them (pages numbered in pre-order, a page before its
// children), and the number of pages below a page follows from its entry count alone, so each
// page's children are known before the page is written.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace fdtest {

namespace {

// Entries per page in these trees, which gives a page up to 33 children. It must not exceed what a
// page can hold, because 32 entries already fill one exactly.
constexpr int kFanout = 32;

std::string LimitMessage(const char* file) {
  return std::string(file) + " would pass " + std::to_string(kTextFileLimit) +
         " bytes, the most a 24-bit record reference can address";
}

const char* TextFileName(Source source) {
  switch (source) {
    case Source::Raw:
      return "the raw nodelist";
    case Source::NetPvt:
      return "FDNET.PVT";
    case Source::PointPvt:
      return "FDPOINT.PVT";
    case Source::NodeFda:
      return "FDNODE.FDA";
  }
  return "";
}

// "Zone,2,", "Host,250,", ",101," or ",1,": the head of a system's line.
std::string LineHead(const Address& a) {
  std::uint16_t number = a.point;
  std::string head;
  if (a.point == 0) number = a.node;
  // With point and node both zero the line is that of a zone or a host: 2:2/0 gives "Zone,2,"
  // because net equals zone, and 2:250/0 gives "Host,250,".
  if (a.point == 0 && a.node == 0) {
    head = a.net == a.zone ? "Zone" : "Host";
    number = a.net == a.zone ? a.zone : a.net;
  }
  head += ',';
  head += std::to_string(number);
  head += ',';
  return head;
}

// Field n of the comma-separated text.
std::string_view Field(std::string_view text, int n) {
  for (int i = 0; i < n; ++i) {
    const std::size_t comma = text.find(',');
    // A field past the end comes back empty, just as an empty field does, so callers cannot tell
    // the two apart.
    if (comma == std::string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
  // For the last field find returns npos, and substr then takes the rest of the text.
  return text.substr(0, text.find(','));
}

std::string Blanks(std::string_view text) {
  std::string result(text);
  std::replace(result.begin(), result.end(), '_', ' ');
  return result;
}

// Writes a text data file kept as given and gives each of its systems the reference of its
// fields' offset in it.
void WriteKeptTextFile(const std::string& path, std::string_view text, const LargeNodelist& list,
                       Source source, std::vector<std::uint32_t>& refs) {
  const char* const begin = text.data();
  for (std::size_t i = 0; i < list.systems.size(); ++i) {
    const LineSystem& s = list.systems[i];
    if (s.source != source) continue;
    // Compared as addresses: views into other memory have no order with the text's bytes.
    const auto at = reinterpret_cast<std::uintptr_t>(s.fields.data());
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    // The order of these tests keeps the unsigned subtractions from wrapping: the offset is taken
    // only once at is known not to lie before first, and the length is compared with what remains
    // instead of being added to the offset.
    if (at < first || at - first > text.size() || text.size() - (at - first) < s.fields.size()) {
      throw std::invalid_argument(std::string("the fields of a system of ") + TextFileName(source) +
                                  " are not a part of its kept text");
    }
    // Only the start of the fields has to fit into the reference, so the kept text itself may run
    // on beyond that limit.
    refs[i] = TextRecordRef(source, at - first);
  }
  // The file is opened after all references are found, so fields outside the text throw before it
  // is touched.
  OutputFile out(path);
  out.Write(text);
  out.Close();
}

// Writes the text records of one file in address order and gives each system its reference.
void WriteTextFile(const std::string& path, const LargeNodelist& list, Source source,
                   std::uint32_t kind, std::vector<std::uint32_t>& refs) {
  // Only the raw list and FDPOINT.PVT can be kept as given. For FDNET.PVT this is empty, and its
  // lines are built from the systems.
  const std::optional<std::string_view>& kept = source == Source::Raw        ? list.rawText
                                                : source == Source::PointPvt ? list.pointPvtText
                                                                             : std::nullopt;
  if (kept) {
    WriteKeptTextFile(path, *kept, list, source, refs);
    return;
  }
  // Checked before the file is opened, so a list that is too large leaves no partial file, and the
  // 32-bit cast of the offset below loses nothing.
  if (TextFileSize(list.systems, source) > kTextFileLimit) {
    throw std::length_error(LimitMessage(TextFileName(source)));
  }
  OutputFile out(path);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < list.systems.size(); ++i) {
    const LineSystem& s = list.systems[i];
    if (s.source != source) continue;
    const std::string head = LineHead(s.address);
    // The reference points behind the head, at the first of the fields. A line beginning with
    // "Host,250," at offset 100 is referred to as 109.
    refs[i] = fdn::MakeRef(kind, static_cast<std::uint32_t>(offset + head.size()));
    out.Write(head);
    out.Write(s.fields);
    out.Write("\r\n");
    // Has to advance by exactly what was written, the two bytes of the line end included, or later
    // references would be off.
    offset += head.size() + s.fields.size() + 2;
  }
  out.Close();
}

void WriteNodeData(const std::string& path, const LargeNodelist& list,
                   std::vector<std::uint32_t>& refs) {
  NodeDataFile out(path);
  // Counts only the systems kept in FDNODE.FDA, so their records follow one another without gaps
  // whatever lies between them in the list.
  std::uint32_t record = 0;
  for (std::size_t i = 0; i < list.systems.size(); ++i) {
    const LineSystem& s = list.systems[i];
    if (s.source != Source::NodeFda) continue;
    refs[i] = NodeDataRecordRef(record);
    out.Put(record++, NodeRecordOfFields(s.fields));
  }
  out.Close();
}

// The shape of BuildTree's trees, written page by page in page-number order. EntryAt(i) gives
// entry i of the sorted entries.
template <class Entry, class EntryAt>
class TreeWriter {
 public:
  TreeWriter(std::size_t count, EntryAt entryAt, std::size_t pageSize)
      : count_(count), entryAt_(entryAt), pageSize_(pageSize) {
    // capacity_[h] is the most entries a subtree of height h can hold: 0, 32, 1088, 35936 and so
    // on. Each child brings its entries and one separator, except that the last has no separator.
    // The loop stops at the first height that holds count, which gives the lowest possible tree.
    capacity_.push_back(0);
    while (capacity_.back() < count) {
      capacity_.push_back((capacity_.back() + 1) * static_cast<std::uint64_t>(kFanout + 1) - 1);
    }
  }

  // An empty list gives 0, 32 entries give 1 and 33 give 2.
  int Height() const { return static_cast<int>(capacity_.size()) - 1; }

  // Writes page 0 (root page and page size; header holds the rest) and the tree into out.
  void Write(OutputFile& out, std::vector<std::uint8_t> header) {
    const std::uint32_t root = count_ == 0 ? 0 : 1;
    fdn::PutLE32(&header[fdn::kHeaderRootPage], root);
    fdn::PutLE32(&header[fdn::kHeaderPageSize], static_cast<std::uint32_t>(pageSize_));
    // The header must be one whole page long, since the tree's page 1 is written straight after
    // it.
    out.Write(header.data(), header.size());
    if (count_ > 0) WriteSubtree(out, 0, count_, Height(), 1);
  }

 private:
  // How BuildTree shares n entries of a subtree of the given height among its children.
  struct Split {
    std::size_t children, share, larger;
  };
  Split SplitOf(std::size_t n, int height) const {
    // A separator entry stands between neighbouring children, so n entries are dealt out as n + 1
    // slots, the last child having a slot without a separator. k is the fewest children that
    // suffice. For n = 100 at height 2, childSlot is 33 and k is 4; share is 25 and larger is 1,
    // so one child gets 25 entries and three get 24, which with 3 separators makes 100.
    const std::uint64_t childSlot = capacity_[height - 1] + 1;
    const std::size_t k = static_cast<std::size_t>((n + 1 + childSlot - 1) / childSlot);
    return {k, (n + 1) / k, (n + 1) % k};
  }

  std::uint64_t PagesOf(std::size_t n, int height) {
    if (height == 1) return 1;
    const auto key = std::make_pair(n, height);
    // A split produces at most two different child sizes, so the same pairs keep coming back.
    // Remembering them avoids walking a whole subtree again for each count.
    if (auto found = pages_.find(key); found != pages_.end()) return found->second;
    const Split split = SplitOf(n, height);
    std::uint64_t pages = 1;
    for (std::size_t j = 0; j < split.children; ++j) {
      // The - 1 takes off the separator's slot, and the first larger children get one entry more.
      // WriteSubtree must deal out sizes by the same rule, or the page numbers would no longer
      // match the pages' places.
      pages += PagesOf(split.share - 1 + (j < split.larger ? 1 : 0), height - 1);
    }
    pages_[key] = pages;
    return pages;
  }

  // Encodes the page and writes its bytes.
  void PutPage(OutputFile& out, std::uint32_t leftChild, const Entry* entries, std::size_t count) {
    EncodePage(page_.data(), leftChild, entries, count);
    out.Write(page_.data(), pageSize_);
  }

  void WriteSubtree(OutputFile& out, std::size_t first, std::size_t n, int height,
                    std::uint32_t number) {
    // A page holds at most kFanout entries and has one child more.
    std::array<Entry, kFanout> entries;
    // The page is written before its children, each child's whole subtree before the next one.
    // Pages therefore reach the file in the order of their numbers, and nothing has to seek back.
    // first and n give the range of sorted entries this subtree covers.
    std::size_t count = 0;
    if (height == 1) {
      for (std::size_t i = first; i < first + n; ++i) {
        entries[count] = entryAt_(i);
        // Replaces whatever entryAt_ put there; entries of a leaf have no child.
        entries[count++].rightChild = 0;
      }
      PutPage(out, 0, entries.data(), count);
      return;
    }
    const Split split = SplitOf(n, height);
    struct Child {
      std::size_t first, size;
      std::uint32_t number;
    };
    std::array<Child, kFanout + 1> children{};
    // The first child takes the number after this page, and each further child follows all pages
    // of the one before. The sum is kept in 64 bits so that running past the 32-bit range is
    // noticed and does not wrap.
    std::uint64_t next = number + std::uint64_t{1};
    std::size_t position = first;
    for (std::size_t j = 0; j < split.children; ++j) {
      const std::size_t size = split.share - 1 + (j < split.larger ? 1 : 0);
      if (next > UINT32_MAX) throw std::length_error("too many pages for 32-bit page numbers");
      children[j] = {position, size, static_cast<std::uint32_t>(next)};
      next += PagesOf(size, height - 1);
      position += size;
      if (j + 1 < split.children) {
        // The separator stays in this page. With 100 entries under the root, the first child takes
        // entries 0 to 24, entry 25 is held here, and the second child begins at 26.
        entries[count] = entryAt_(position++);
        entries[count++].rightChild = 0;
      }
    }
    // A separator is read before the number of the child to its right is known, so the links are
    // set afterwards. Child 0 goes into the page's left child and child j into entry j - 1.
    for (std::size_t j = 1; j < split.children; ++j) entries[j - 1].rightChild = children[j].number;
    PutPage(out, children[0].number, entries.data(), count);
    for (std::size_t j = 0; j < split.children; ++j) {
      WriteSubtree(out, children[j].first, children[j].size, height - 1, children[j].number);
    }
  }

  std::size_t count_;
  EntryAt entryAt_;
  std::size_t pageSize_;
  std::vector<std::uint64_t> capacity_;
  // Page counts already found by PagesOf, by entry count and height.
  std::map<std::pair<std::size_t, int>, std::uint64_t> pages_;
  // One buffer serves all pages. Its initializer reads pageSize_, which therefore has to be
  // declared before it.
  std::vector<std::uint8_t> page_ = std::vector<std::uint8_t>(pageSize_);
};

// Returns the tree's height, which the index writers pass on as the depth, 0 for no entries.
template <class Entry>
int WriteTree(const std::string& path, std::size_t count,
              const std::function<Entry(std::size_t)>& entryAt, std::size_t pageSize,
              std::vector<std::uint8_t> header, const std::string& kept) {
  // The writer holds the function by reference, which saves a copy and is sound because entryAt
  // outlives this call.
  TreeWriter<Entry, const std::function<Entry(std::size_t)>&> writer(count, entryAt, pageSize);
  OutputFile out(path, kept);
  writer.Write(out, std::move(header));
  out.Close();
  return writer.Height();
}

// Text that is too long is refused, not cut. WriteLargeNodelist asks before it makes any file, and
// WriteDefaultPhoneTable asks again because it can be called by itself.
void CheckDialTexts(const std::string& domestic, const std::string& international) {
  for (const std::string* text : {&domestic, &international}) {
    if (text->size() > fdn::kPhoneDialTextMax) {
      throw std::invalid_argument("dial text longer than 40 characters: " + *text);
    }
  }
}

}  // namespace

std::size_t TextFileSize(const std::vector<LineSystem>& systems, Source source) {
  std::size_t size = 0;
  for (const LineSystem& s : systems) {
    // Must count the same bytes WriteTextFile writes, as its size check relies on this sum; the 2
    // is the line end.
    if (s.source == source) size += LineHead(s.address).size() + s.fields.size() + 2;
  }
  return size;
}

// The order matters: the input is checked before the directory is made, then the text and data
// files fill refs, and only then can the indices be written, since their entries read refs.
WrittenNodelist WriteLargeNodelist(const std::string& dir, const LargeNodelist& list) {
  if (list.extension.size() > 3) {
    throw std::invalid_argument("raw nodelist extension longer than 3 characters");
  }
  CheckDialTexts(list.domesticDial, list.internationalDial);
  const std::vector<LineSystem>& systems = list.systems;
  for (std::size_t i = 1; i < systems.size(); ++i) {
    // Equal addresses are refused as well as descending ones. The nodelist index takes the systems
    // as already sorted and does not sort them itself.
    if (!(systems[i - 1].address < systems[i].address)) {
      throw std::invalid_argument("large list systems must be in ascending address order, once");
    }
  }
  MakeDirectory(dir);

  // One slot per system. Each of the four passes fills the slots of its own source and skips the
  // others.
  std::vector<std::uint32_t> refs(systems.size(), 0);
  WriteTextFile(dir + "/NODELIST." + list.extension, list, Source::Raw, fdn::kRefKindRaw, refs);
  WriteTextFile(dir + "/FDNET.PVT", list, Source::NetPvt, fdn::kRefKindNetPvt, refs);
  WriteTextFile(dir + "/FDPOINT.PVT", list, Source::PointPvt, fdn::kRefKindPointPvt, refs);
  WriteNodeData(dir + "/FDNODE.FDA", list, refs);

  WrittenNodelist written;
  written.nodelistDepth = WriteNodelistIndex(
      dir + "/NODELIST.FDX", systems.size(),
      [&](std::size_t i) {
        NodeEntry entry;
        entry.recordRef = refs[i];
        entry.address = systems[i].address;
        return entry;
      },
      list.extension, list.countryCode);

  // USERLIST.FDX: name keys in order, ties by address (the systems' order). A key is held as two
  // big-endian numbers, so that comparing them is comparing its bytes.
  struct Key {
    std::uint64_t high, low;
    std::uint32_t system;
  };
  const auto number = [](const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
    return value;
  };
  std::vector<Key> keys(systems.size());
  const NameKeys names(list.codePage);
  for (std::size_t i = 0; i < systems.size(); ++i) {
    const NameKey key = names.OfField(Field(systems[i].fields, 2));
    keys[i] = {number(key.data()), number(key.data() + 8), static_cast<std::uint32_t>(i)};
  }
  // std::sort does not keep equal elements in order, so the system's index settles ties between
  // equal names.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return a.system < b.system;
  });
  written.userlistDepth =
      WriteUserlistIndex(dir + "/USERLIST.FDX", keys.size(), [&](std::size_t i) {
        UserEntry entry;
        entry.recordRef = refs[keys[i].system];
        // Takes the two numbers apart again, highest byte first: b = 0 shifts by 56 and b = 7 by
        // 0.
        for (int b = 0; b < 8; ++b) {
          entry.nameKey[b] = static_cast<std::uint8_t>(keys[i].high >> (56 - 8 * b));
          entry.nameKey[8 + b] = static_cast<std::uint8_t>(keys[i].low >> (56 - 8 * b));
        }
        entry.address = systems[keys[i].system].address;
        return entry;
      });
  WriteDefaultPhoneTable(dir, list.domesticDial, list.internationalDial);
  // Its two entries fit on a single page.
  written.phoneDepth = 1;
  return written;
}

// --- The pieces ---

void MakeDirectory(const std::string& dir) {
  // create_directories also returns false when the directory already exists, so the error code
  // decides and not the result.
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw std::runtime_error("cannot create " + dir + ": " + error.message());
}

std::uint32_t TextRecordRef(Source source, std::uint64_t offset) {
  // Has to come before the cast, which would silently drop the high bits of a 64-bit offset.
  if (offset > fdn::kRefPositionMask) throw std::length_error(LimitMessage(TextFileName(source)));
  // Any source but the first two gets the kind of FDPOINT.PVT, so records of FDNODE.FDA must go
  // through NodeDataRecordRef.
  const std::uint32_t kind = source == Source::Raw      ? fdn::kRefKindRaw
                             : source == Source::NetPvt ? fdn::kRefKindNetPvt
                                                        : fdn::kRefKindPointPvt;
  return fdn::MakeRef(kind, static_cast<std::uint32_t>(offset));
}

std::uint32_t NodeDataRecordRef(std::uint64_t record) {
  if (record > fdn::kRefPositionMask) {
    throw std::length_error("FDNODE.FDA would pass " + std::to_string(fdn::kRefPositionMask + 1) +
                            " records, the most a 24-bit record reference can count");
  }
  return fdn::MakeRef(fdn::kRefKindNodeFda, static_cast<std::uint32_t>(record));
}

NameKey NameKeyOfFields(std::string_view fields, int codePage) {
  return NameKeys(codePage).OfField(Field(fields, 2));
}

// PutFields writes the same texts and speed code without building a record, so a change here is
// needed there too.
NodeRecord NodeRecordOfFields(std::string_view fields) {
  NodeRecord r;
  r.systemName = Blanks(Field(fields, 0));
  r.location = Blanks(Field(fields, 1));
  r.sysopName = Blanks(Field(fields, 2));
  r.phone = Blanks(Field(fields, 3));
  r.speedCode = 5;
  return r;
}

NodeDataFile::NodeDataFile(const std::string& path, const std::string& kept) : out_(path, kept) {}

void NodeDataFile::Put(std::uint32_t record, const NodeRecord& data) {
  // The batch holds no record numbers, only a run of consecutive ones. A record out of turn first
  // writes the run, then moves the file: after 0, 1 and 2, record 10 flushes three records and
  // seeks to ten record sizes.
  if (record != next_) {
    Flush();
    out_.Seek(std::uint64_t{record} * fdn::kNodeRecordSize);
    next_ = record;
  }
  batch_.push_back(data);
  ++next_;
  if (batch_.size() == 1024) Flush();
}

void NodeDataFile::PutFields(std::uint32_t record, std::string_view fields) {
  // Waiting records belong before this one, so they must be written first.
  if (!batch_.empty() || record != next_) Flush();
  if (record != next_) {
    out_.Seek(std::uint64_t{record} * fdn::kNodeRecordSize);
    next_ = record;
  }
  // The texts of NodeRecordOfFields, put straight into the record's bytes.
  std::uint8_t bytes[fdn::kNodeRecordSize] = {};
  // The cost comes from a default NodeRecord, so that both ways of writing a record agree.
  fdn::PutLE16(bytes + fdn::kRecordCost, static_cast<std::uint16_t>(NodeRecord{}.cost));
  bytes[fdn::kRecordSpeedCode] = 5;
  struct Text {
    std::size_t offset, capacity;
  };
  // Fields 0 to 3, taken in one pass along the fields.
  static constexpr Text kTexts[] = {{fdn::kRecordSystemName, fdn::kSystemNameMax},
                                    {fdn::kRecordLocation, fdn::kLocationMax},
                                    {fdn::kRecordSysopName, fdn::kSysopNameMax},
                                    {fdn::kRecordPhone, fdn::kPhoneMax}};
  std::string_view rest = fields;
  bool more = true;  // a field follows (a text without a comma is one field)
  for (const Text& t : kTexts) {
    const std::size_t comma = rest.find(',');
    const std::string_view text = more ? rest.substr(0, comma) : std::string_view();
    // Without this flag the last field would repeat, because npos + 1 wraps to 0 and substr would
    // return the same text again. For "A,B" the second round clears it, and the remaining two
    // texts are empty.
    more = more && comma != std::string_view::npos;
    rest = more ? rest.substr(comma + 1) : std::string_view();
    // A text too long for its place is cut, and the length byte gives what was stored.
    const std::size_t stored = std::min(text.size(), t.capacity);
    bytes[t.offset] = static_cast<std::uint8_t>(stored);
    for (std::size_t i = 0; i < stored; ++i) {
      bytes[t.offset + 1 + i] = static_cast<std::uint8_t>(text[i] == '_' ? ' ' : text[i]);
    }
  }
  out_.Write(bytes, sizeof bytes);
  ++next_;
}

// next_ stays as it is, because it already counts the records in the batch.
void NodeDataFile::Flush() {
  const std::vector<std::uint8_t> bytes = EncodeNodeData(batch_);
  out_.Write(bytes.data(), bytes.size());
  batch_.clear();
}

void NodeDataFile::Close() {
  // Writes the last, partly filled batch.
  Flush();
  out_.Close();
}

int WriteNodelistIndex(const std::string& path, std::size_t count,
                       const std::function<NodeEntry(std::size_t)>& entryAt,
                       const std::string& extension, std::uint16_t countryCode,
                       const std::string& kept) {
  if (extension.size() > 3) {
    throw std::invalid_argument("raw nodelist extension longer than 3 characters");
  }
  NodelistIndex header;
  header.extension = extension;
  header.countryCode = countryCode;
  // Encode serves only for the header fields. The resize keeps page 0 alone, and TreeWriter::Write
  // puts in the root page and page size later.
  std::vector<std::uint8_t> bytes = Encode(header);
  bytes.resize(fdn::kNodelistPageSize);
  return WriteTree<NodeEntry>(path, count, entryAt, fdn::kNodelistPageSize, std::move(bytes), kept);
}

int WriteUserlistIndex(const std::string& path, std::size_t count,
                       const std::function<UserEntry(std::size_t)>& entryAt,
                       const std::string& kept) {
  // Zeros suffice, as TreeWriter::Write sets the two header fields this index uses.
  std::vector<std::uint8_t> header(fdn::kUserlistPageSize, 0);
  return WriteTree<UserEntry>(path, count, entryAt, fdn::kUserlistPageSize, std::move(header),
                              kept);
}

void WriteDefaultPhoneTable(const std::string& dir, const std::string& domesticDial,
                            const std::string& internationalDial, const std::string& keptDir) {
  CheckDialTexts(domesticDial, internationalDial);
  std::vector<PhoneEntry> entries(2);
  // The numbers 1 and 2 are positions in the list given to EncodePhoneData below, where an empty
  // record takes place 0.
  entries[0].dataRecord = 1;
  entries[0].prefix = "DOM";
  entries[1].dataRecord = 2;
  entries[1].prefix = "INTL";
  PhoneIndex index;
  index.pages = BuildTree(std::move(entries), kFanout, index.rootPage);
  // An empty keptDir is passed on as an empty name and not as a path starting at the root.
  const auto kept = [&](const char* name) { return keptDir.empty() ? keptDir : keptDir + name; };
  WriteFile(dir + "/PHONE.FDX", Encode(index), kept("/PHONE.FDX"));
  WriteFile(dir + "/PHONE.FDA",
            EncodePhoneData({PhoneRecord{}, {domesticDial, 0}, {internationalDial, 0}}),
            kept("/PHONE.FDA"));
}

}  // namespace fdtest
