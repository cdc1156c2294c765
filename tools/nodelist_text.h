// Reading a published nodelist or point list: the systems it lists and the warnings about lines
// that break the list's rules.
//
// A nodelist line is "<keyword>,<number>,<system>,<location>,<sysop>,<phone>,<speed>,<flags...>".
// Zone starts a zone (its entry is z:z/0), Region and Host start a net (z:n/0); an empty keyword,
// Hub, Pvt, Hold and Down name a node of the current net; Point names a point of the system on
// the nearest line above it that is not a point. A point list names its node with a Boss line,
// "Boss,z:n/f", which may end in a comma or go on with the node's own fields; the points that
// follow read ",<point>,<system>,..." or carry the keyword Point, Pvt, Hold or Down. Keywords are
// matched without regard to case. Lines starting with ';' and empty lines are comments, and the
// end-of-file mark (Ctrl-Z) ends the text. Lines end in CR LF, LF or CR.
//
// A line that breaks a rule gives a warning with its line number; a line that cannot be placed
// (an unknown keyword, a number that is no number, a node outside any net, a point without its
// node) is skipped, any other is kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/text_stream.h"
#include "writer/nodelist_writer.h"

namespace fdc {

enum class ListKind { Nodelist, PointList };

// A plain decimal number from 0 to 65535 (digits alone), or none.
std::optional<std::uint16_t> ParseNumber(std::string_view text);

// One system of a list, in the order of the text.
struct ListedSystem {
  fdtest::Address address;
  // The line from its system name on, without the line end, and its offset in the text.
  std::string_view fields;
  std::uint64_t offset = 0;
  int line = 0;
  // A Boss line with the node's own fields: the node's entry when no other list holds it,
  // given way silently otherwise.
  bool bossEntry = false;
  // The sysop name field of the line as it stands; empty when the line has none.
  std::string_view sysop;
};

struct Warning {
  int line = 0;
  std::string text;
};

// The most characters a record takes from a line, counted from its system name.
constexpr std::size_t kRecordLineChars = 253;

// Reads the lines of text to its end and passes the systems it lists to take, in the order of
// the text; appends the warnings to warnings. A system's fields view the line being read: they
// stay valid during the call only.
void ReadList(TextLines& text, ListKind kind, const std::function<void(const ListedSystem&)>& take,
              std::vector<Warning>& warnings);

}  // namespace fdc
