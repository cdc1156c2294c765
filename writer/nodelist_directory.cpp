// A whole compiled nodelist directory from a list of systems.
//
// Text records go to the raw nodelist, FDNET.PVT or FDPOINT.PVT by the system's source, as
// FidoNet-style lines in address order; FDNODE.FDA records take the NodeFda systems in the
// order given. The indices are built in bulk over the systems they list, and every entry
// carries the reference of its system's record.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <numeric>
#include <stdexcept>

#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace fdtest {

namespace {

// Builds the text files, record files and three indexes in memory, then writes them to one
// directory. WriteNodelist sorts positions in the list instead of the systems, so that references
// keep the order of the caller's list while lines and node entries follow the addresses.
// WriteRecords has to run before the indexes are built, because their entries copy the references
// it returns. The directory is created after the length checks, so a list they refuse leaves the
// disk untouched. DirectoryWriter applies the omissions and the lower-case names last.
std::string BlanksForUnderscores(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The top byte of a reference holds the kind, which leaves 24 bits for the position: a byte offset
// in the text files, a record number in FDNODE.FDA. What is checked is where the fields start, so
// a line that starts within the range may end beyond it.
std::uint32_t CheckedRef(std::uint32_t kind, std::size_t position, const char* file) {
  if (position > fdn::kRefPositionMask) {
    throw std::length_error(std::string(file) + " would pass " + std::to_string(kTextFileLimit) +
                            " bytes, the most a 24-bit record reference can address");
  }
  return fdn::MakeRef(kind, static_cast<std::uint32_t>(position));
}

// The keyword and number fields of a nodelist line: "Zone,2,", "Host,250,", ",101," or ",1,".
void AppendLineHead(std::string& text, const Address& a) {
  std::uint16_t number = a.point;
  if (a.point == 0) number = a.node;
  if (a.point == 0 && a.node == 0) {
    // A node number of 0 stands for the net itself, and a net with the number of its zone for the
    // zone: 2:2/0 becomes "Zone,2," and 2:250/0 becomes "Host,250,". Nodes and points leave the
    // keyword empty.
    text += a.net == a.zone ? "Zone" : "Host";
    number = a.net == a.zone ? a.zone : a.net;
  }
  text += ',';
  text += std::to_string(number);
  text += ',';
}

// Appends the system's line to text and returns the offset of its system name field.
std::size_t AppendLine(std::string& text, const System& s) {
  AppendLineHead(text, s.address);
  // References point past the keyword and number, so the offset is taken between the head and the
  // name. For a file that starts with "Zone,2," it is 7.
  const std::size_t nameOffset = text.size();
  for (const std::string* field : {&s.systemName, &s.location, &s.sysop, &s.phone}) {
    text += *field;
    text += ',';
  }
  text += std::to_string(s.speed);
  if (!s.flags.empty()) {
    text += ',';
    text += s.flags;
  }
  text += "\r\n";
  return nameOffset;
}

// Unlike the text lines, which keep their underscores, these records hold blanks. The speed and
// the flags text are not copied; speedCode and modemFlags are what the record carries.
NodeRecord RecordOf(const System& s) {
  NodeRecord record;
  record.cost = s.cost;
  record.modemFlags = s.modemFlags;
  record.speedCode = s.speedCode;
  record.systemName = BlanksForUnderscores(s.systemName);
  record.phone = BlanksForUnderscores(s.phone);
  record.location = BlanksForUnderscores(s.location);
  record.sysopName = BlanksForUnderscores(s.sysop);
  return record;
}

// The contents of the files so far. The size of a text before a line is added gives that line its
// offset, so lines may be added at the end but not inserted or reordered afterwards.
struct DirectoryFiles {
  std::string raw, netPvt, pointPvt;
  std::vector<NodeRecord> nodeRecords;
};

// Gives every system its record and its reference.
std::vector<std::uint32_t> WriteRecords(const std::vector<System>& systems,
                                        const std::vector<std::size_t>& byAddress,
                                        DirectoryFiles& files) {
  std::vector<std::uint32_t> refs(systems.size(), 0);
  for (std::size_t i = 0; i < systems.size(); ++i) {
    if (systems[i].source != Source::NodeFda) continue;
    // The count before the push is the number of the new record, so the first one is record 0.
    refs[i] = CheckedRef(fdn::kRefKindNodeFda, files.nodeRecords.size(), "FDNODE.FDA");
    files.nodeRecords.push_back(RecordOf(systems[i]));
  }
  // Appending in address order makes the offsets within one file rise with the address.
  for (std::size_t i : byAddress) {
    const System& s = systems[i];
    if (s.source == Source::Raw) {
      refs[i] = CheckedRef(fdn::kRefKindRaw, AppendLine(files.raw, s), "the raw nodelist");
    } else if (s.source == Source::NetPvt) {
      refs[i] = CheckedRef(fdn::kRefKindNetPvt, AppendLine(files.netPvt, s), "FDNET.PVT");
    } else if (s.source == Source::PointPvt) {
      refs[i] = CheckedRef(fdn::kRefKindPointPvt, AppendLine(files.pointPvt, s), "FDPOINT.PVT");
    }
  }
  return refs;
}

NodelistIndex NodelistIndexOf(const Nodelist& list, const std::vector<std::size_t>& byAddress,
                              const std::vector<std::uint32_t>& refs, int& depth) {
  std::vector<NodeEntry> entries;
  for (std::size_t i : byAddress) {
    // A system left out here still has its line or record, and may still be in the user list.
    if (!list.systems[i].inNodelistIndex) continue;
    NodeEntry entry;
    entry.recordRef = refs[i];
    entry.address = list.systems[i].address;
    entries.push_back(entry);
  }
  NodelistIndex index;
  // byAddress has already put the entries in key order, so they need no sort here. BuildTree sets
  // the root page that TreeDepth then starts from.
  index.pages = BuildTree(std::move(entries), list.nodelistFanout, index.rootPage);
  index.extension = list.extension;
  index.selector = list.selector;
  index.countryCode = list.countryCode;
  depth = TreeDepth(index.pages, index.rootPage);
  return index;
}

UserlistIndex UserlistIndexOf(const Nodelist& list, const std::vector<std::uint32_t>& refs,
                              int& depth) {
  std::vector<UserEntry> entries;
  for (std::size_t i = 0; i < list.systems.size(); ++i) {
    const System& s = list.systems[i];
    if (!s.inUserlist) continue;
    UserEntry entry;
    entry.recordRef = refs[i];
    // MakeNameKey keeps underscores, and the key has to hold blanks, so they are replaced first.
    entry.nameKey = MakeNameKey(BlanksForUnderscores(s.sysop));
    entry.address = s.address;
    entries.push_back(entry);
  }
  // The entries were collected in list order and must be in key order for the tree. Names that
  // give the same key, such as "joe_sysop" and "Joe_Sysop", are told apart by address.
  std::stable_sort(entries.begin(), entries.end(), [](const UserEntry& a, const UserEntry& b) {
    if (a.nameKey != b.nameKey) return a.nameKey < b.nameKey;
    return a.address < b.address;
  });
  UserlistIndex index;
  index.pages = BuildTree(std::move(entries), list.userlistFanout, index.rootPage);
  depth = TreeDepth(index.pages, index.rootPage);
  return index;
}

// A rule that does not fit its fields would silently become another rule: refuse it.
void CheckPhoneRule(const PhoneRule& rule) {
  if (rule.prefix.size() > fdn::kPhoneKeyMax) {
    throw std::invalid_argument("phone prefix longer than 20 characters: " + rule.prefix);
  }
  if (rule.dialText.size() > fdn::kPhoneDialTextMax) {
    throw std::invalid_argument("dial text longer than 40 characters: " + rule.dialText);
  }
}

std::vector<PhoneRule> PhoneRulesOf(const Nodelist& list) {
  // The request for an empty table wins over rules in the list, which are then not even checked.
  if (list.emptyPhoneTable) return {};
  for (const PhoneRule& rule : list.phoneRules) CheckPhoneRule(rule);
  std::vector<PhoneRule> rules = list.phoneRules;
  if (rules.empty()) rules = {{"DOM", "0", 0}, {"INTL", "00", 0}};
  // Comparing strings puts a prefix before its own extensions and digits before letters: "1",
  // "49", "49-89", "DOM".
  std::stable_sort(rules.begin(), rules.end(),
                   [](const PhoneRule& a, const PhoneRule& b) { return a.prefix < b.prefix; });
  return rules;
}

// PHONE.FDX with its PHONE.FDA records; record 0 is a filler so that 0 can mean "none".
PhoneIndex PhoneTableOf(const Nodelist& list, std::vector<PhoneRecord>& records, int& depth) {
  const std::vector<PhoneRule> rules = PhoneRulesOf(list);
  records.assign(1, PhoneRecord{});
  std::vector<PhoneEntry> entries;
  for (const PhoneRule& rule : rules) {
    PhoneEntry entry;
    // Taken before the record is pushed: with the filler in place, the first rule gets record 1.
    // The rules are sorted by now, so record numbers follow the prefixes.
    entry.dataRecord = static_cast<std::uint32_t>(records.size());
    entry.prefix = rule.prefix;
    entries.push_back(entry);
    PhoneRecord record;
    record.dialText = rule.dialText;
    record.cost = rule.cost;
    records.push_back(record);
  }
  PhoneIndex index;
  index.pages = BuildTree(std::move(entries), list.phoneFanout, index.rootPage);
  depth = TreeDepth(index.pages, index.rootPage);
  return index;
}

class DirectoryWriter {
 public:
  DirectoryWriter(const std::string& dir, const Nodelist& list) : dir_(dir), list_(list) {
    for (const std::string& name : list.omit) omitted_.push_back(Upper(name));
  }

  template <class Bytes>
  void Write(const std::string& name, const Bytes& bytes) const {
    const std::string upper = Upper(name);
    // An omitted file is skipped, not deleted, so one from an earlier run stays in the directory.
    // The comparison is in upper case and comes before the name is lowered, so neither the case in
    // omit nor lowerCaseNames affects it.
    if (std::find(omitted_.begin(), omitted_.end(), upper) != omitted_.end()) return;
    std::string fileName = name;
    if (list_.lowerCaseNames) {
      for (char& c : fileName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    WriteFile(dir_ + "/" + fileName, bytes);
  }

 private:
  std::string dir_;
  // A reference, so the list must outlive the writer.
  const Nodelist& list_;
  std::vector<std::string> omitted_;
};

}  // namespace

WrittenNodelist WriteNodelist(const std::string& dir, const Nodelist& nodelist) {
  // The header holds three characters; a longer one would pair the index with another file.
  if (nodelist.extension.size() > 3) {
    throw std::invalid_argument("raw nodelist extension longer than 3 characters");
  }
  const std::vector<System>& systems = nodelist.systems;
  std::vector<std::size_t> byAddress(systems.size());
  std::iota(byAddress.begin(), byAddress.end(), std::size_t{0});
  // Systems with equal addresses keep the order of the list, which makes the output repeatable.
  std::stable_sort(byAddress.begin(), byAddress.end(), [&](std::size_t a, std::size_t b) {
    return systems[a].address < systems[b].address;
  });

  WrittenNodelist written;
  DirectoryFiles files;
  written.refs = WriteRecords(systems, byAddress, files);
  const NodelistIndex nodelistIndex =
      NodelistIndexOf(nodelist, byAddress, written.refs, written.nodelistDepth);
  const UserlistIndex userlistIndex =
      UserlistIndexOf(nodelist, written.refs, written.userlistDepth);
  std::vector<PhoneRecord> phoneRecords;
  const PhoneIndex phoneIndex = PhoneTableOf(nodelist, phoneRecords, written.phoneDepth);

  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw std::runtime_error("cannot create " + dir + ": " + error.message());
  const DirectoryWriter out(dir, nodelist);
  out.Write("NODELIST.FDX", Encode(nodelistIndex));
  out.Write("USERLIST.FDX", Encode(userlistIndex));
  out.Write("PHONE.FDX", Encode(phoneIndex));
  out.Write("PHONE.FDA", EncodePhoneData(phoneRecords));
  out.Write("FDNODE.FDA", EncodeNodeData(files.nodeRecords));
  out.Write("NODELIST." + nodelist.extension, files.raw);
  out.Write("FDNET.PVT", files.netPvt);
  out.Write("FDPOINT.PVT", files.pointPvt);
  return written;
}

}  // namespace fdtest
