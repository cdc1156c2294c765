// The published nodelist and point list, line by line: see nodelist_text.h.
#include "tools/nodelist_text.h"

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>

namespace fdc {
namespace {

using fdtest::Address;

// The eight bytes at p as a number whose lowest byte is p[0], whatever the host's order.
std::uint64_t LoadLittleEndian(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// 0x80 in each byte of word that is a comma, 0 in the others: exact for every byte, since no
// sum carries from one byte into the next.
std::uint64_t CommaBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t x = word ^ 0x2C2C2C2C2C2C2C2Cu;  // a comma becomes 0
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The fields of one line, as views into it: n commas give n + 1 fields. Eight bytes are looked
// at a time.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  const char* const text = line.data();
  const std::size_t size = line.size();
  std::size_t start = 0;
  std::size_t at = 0;
  for (; size - at >= 8; at += 8) {
    for (std::uint64_t commas = CommaBytes(LoadLittleEndian(text + at)); commas != 0;
         commas &= commas - 1) {
      const std::size_t comma = at + static_cast<std::size_t>(std::countr_zero(commas) / 8);
      fields.emplace_back(text + start, comma - start);
      start = comma + 1;
    }
  }
  for (; at < size; ++at) {
    if (text[at] != ',') continue;
    fields.emplace_back(text + start, at - start);
    start = at + 1;
  }
  fields.emplace_back(text + start, size - start);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// "z:n/f" of a Boss line.
std::optional<Address> ParseBoss(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
    return std::nullopt;
  const auto zone = ParseNumber(text.substr(0, colon));
  const auto net = ParseNumber(text.substr(colon + 1, slash - colon - 1));
  const auto node = ParseNumber(text.substr(slash + 1));
  if (!zone || !net || !node) return std::nullopt;
  return Address{*zone, *net, *node, 0};
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

enum class Keyword { Zone, Region, Host, Node, Point, Boss, Unknown };

Keyword KeywordOf(std::string_view text, ListKind kind) {
  if (kind == ListKind::PointList) {
    if (EqualsIgnoringCase(text, "Boss")) return Keyword::Boss;
    for (std::string_view point : {"", "Point", "Pvt", "Hold", "Down"}) {
      if (EqualsIgnoringCase(text, point)) return Keyword::Point;
    }
    return Keyword::Unknown;
  }
  if (EqualsIgnoringCase(text, "Zone")) return Keyword::Zone;
  if (EqualsIgnoringCase(text, "Region")) return Keyword::Region;
  if (EqualsIgnoringCase(text, "Host")) return Keyword::Host;
  if (EqualsIgnoringCase(text, "Point")) return Keyword::Point;
  for (std::string_view node : {"", "Hub", "Pvt", "Hold", "Down"}) {
    if (EqualsIgnoringCase(text, node)) return Keyword::Node;
  }
  return Keyword::Unknown;
}

// The record's texts that a line's fields would not fit, and the part of the line past what a
// record reads.
void WarnAboutCuts(const std::vector<std::string_view>& fields, std::string_view record, int line,
                   std::vector<Warning>& warnings) {
  struct Capacity {
    std::size_t field;
    const char* name;
    std::size_t chars;
  };
  static constexpr Capacity kCapacities[] = {
      {2, "system name", 30}, {3, "location", 40}, {4, "sysop name", 36}, {5, "phone number", 40}};
  for (const Capacity& c : kCapacities) {
    if (c.field >= fields.size() || fields[c.field].size() <= c.chars) continue;
    warnings.push_back({line, "the " + std::string(c.name) + " " + Quoted(fields[c.field]) +
                                  " is longer than the " + std::to_string(c.chars) +
                                  " characters a record holds: " +
                                  Quoted(fields[c.field].substr(c.chars)) + " is cut"});
  }
  if (record.size() > kRecordLineChars) {
    warnings.push_back({line, "the line holds " + std::to_string(record.size()) +
                                  " characters from its system name on, more than the " +
                                  std::to_string(kRecordLineChars) + " a record reads: " +
                                  Quoted(record.substr(kRecordLineChars)) + " is cut"});
  }
}

class ListReader {
 public:
  ListReader(ListKind kind, const std::function<void(const ListedSystem&)>& take,
             std::vector<Warning>& warnings)
      : kind_(kind), take_(take), warnings_(warnings) {}

  void Line(const TextLine& text) {
    const std::string_view line = text.text;
    if (line.empty() || line.front() == ';') return;
    line_ = text.number;
    lineOffset_ = text.offset;
    std::vector<std::string_view>& fields = fields_;
    SplitFields(line, fields);
    const Keyword keyword = KeywordOf(fields[0], kind_);
    if (keyword == Keyword::Unknown) {
      Skip("unknown keyword " + Quoted(fields[0]));
      return;
    }
    if (keyword == Keyword::Boss) {
      Boss(fields, line);
      return;
    }
    if (fields.size() < 3) {
      Skip("the line has no system name field");
      return;
    }
    const std::optional<std::uint16_t> value = ParseNumber(fields[1]);
    if (!value) {
      Forget(keyword);
      Skip("the number field " + Quoted(fields[1]) + " is not a number from 0 to 65535");
      return;
    }
    const std::optional<Address> address = Place(keyword, *value);
    if (!address) return;
    const std::string_view record =
        line.substr(static_cast<std::size_t>(fields[2].data() - line.data()));
    if (fields.size() < 7) {
      Warn("the line has " + std::to_string(fields.size()) +
           " of the 7 fields of a nodelist line; the missing ones read as empty");
    }
    WarnAboutCuts(fields, record, line_, warnings_);
    Take(*address, record, line, false);
  }

 private:
  void Take(const Address& address, std::string_view record, std::string_view line, bool boss) {
    const auto at = static_cast<std::uint64_t>(record.data() - line.data());
    take_({address, record, lineOffset_ + at, line_, boss, Sysop()});
  }

  // The sysop field of the line being read, when it has one.
  std::string_view Sysop() const { return fields_.size() > 4 ? fields_[4] : std::string_view(); }

  void Warn(std::string text) { warnings_.push_back({line_, std::move(text)}); }
  void Skip(const std::string& why) { Warn(why + "; the line is skipped"); }

  // A line whose number cannot be read leaves no zone, net or node for the lines after it that
  // would belong to it.
  void Forget(Keyword keyword) {
    if (keyword == Keyword::Zone) zone_.reset();
    if (keyword == Keyword::Zone || keyword == Keyword::Region || keyword == Keyword::Host)
      net_.reset();
    if (keyword != Keyword::Point) node_.reset();
  }

  // The address of a system line, with the zone, net and node it sets for the lines below.
  std::optional<Address> Place(Keyword keyword, std::uint16_t number) {
    switch (keyword) {
      case Keyword::Zone:
        zone_ = number;
        net_ = number;
        node_ = Address{number, number, 0, 0};
        return node_;
      case Keyword::Region:
      case Keyword::Host:
        if (!zone_) {
          Forget(keyword);
          Skip("a net outside any zone (no Zone line above it)");
          return std::nullopt;
        }
        net_ = number;
        node_ = Address{*zone_, number, 0, 0};
        return node_;
      case Keyword::Node:
        if (!net_) {
          Forget(keyword);
          Skip("a node outside any net (no Zone, Region or Host line above it)");
          return std::nullopt;
        }
        node_ = Address{*zone_, *net_, number, 0};
        return node_;
      case Keyword::Point: {
        if (!node_) {
          Skip(kind_ == ListKind::PointList ? "a point with no Boss line above it"
                                            : "a point with no node above it");
          return std::nullopt;
        }
        if (number == 0) {
          Skip("point number 0 is the node itself");
          return std::nullopt;
        }
        Address point = *node_;
        point.point = number;
        return point;
      }
      default:
        return std::nullopt;
    }
  }

  // "Boss,z:n/f", perhaps with a comma after it or the node's own fields.
  void Boss(const std::vector<std::string_view>& fields, std::string_view line) {
    node_ = fields.size() > 1 ? ParseBoss(fields[1]) : std::nullopt;
    if (!node_) {
      Skip("a Boss line must read Boss,zone:net/node");
      return;
    }
    if (fields.size() < 3 || (fields.size() == 3 && fields[2].empty())) return;
    const std::string_view record =
        line.substr(static_cast<std::size_t>(fields[2].data() - line.data()));
    if (fields.size() < 7) {
      Warn("the Boss line has " + std::to_string(fields.size()) +
           " of the 7 fields of a nodelist line; the missing ones read as empty");
    }
    WarnAboutCuts(fields, record, line_, warnings_);
    Take(*node_, record, line, true);
  }

  ListKind kind_;
  const std::function<void(const ListedSystem&)>& take_;
  std::vector<Warning>& warnings_;
  std::vector<std::string_view> fields_;  // the fields of the line being read
  int line_ = 0;
  std::uint64_t lineOffset_ = 0;
  std::optional<std::uint16_t> zone_;
  std::optional<std::uint16_t> net_;
  std::optional<Address> node_;  // the node that a point line belongs to
};

bool OnlyBlanksAndMarks(std::string_view text) {
  for (char c : text) {
    if (c != '\x1a' && c != '\r' && c != '\n' && c != ' ' && c != '\t') return false;
  }
  return true;
}

}  // namespace

std::optional<std::uint16_t> ParseNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

void ReadList(TextLines& text, ListKind kind, const std::function<void(const ListedSystem&)>& take,
              std::vector<Warning>& warnings) {
  ListReader reader(kind, take, warnings);
  int lastLine = 0;
  bool lineAtMark = false;
  TextLine line;
  while (text.Next(line)) {
    reader.Line(line);
    lastLine = line.number;
    // The line ends where the mark stands, with no CR or LF before it.
    lineAtMark = line.endsAtMark;
  }
  if (!text.Marked()) return;
  if (lineAtMark) {
    warnings.push_back({lastLine,
                        "the line ends at the end-of-file mark (Ctrl-Z) without a line end: its "
                        "record reads the mark as its last character"});
  }
  // What follows the mark is read to the end, so that the whole text has been seen.
  bool blank = true;
  char rest[4096];
  while (const std::size_t got = text.ReadRest(rest, sizeof rest)) {
    if (blank) blank = OnlyBlanksAndMarks(std::string_view(rest, got));
  }
  if (!blank) {
    warnings.push_back({lineAtMark ? lastLine : lastLine + 1,
                        "the text after the end-of-file mark (Ctrl-Z) is not read"});
  }
}

}  // namespace fdc
