/*
 * Splits a typed name into positions to compare and a key for the index. The key can find more
 * names than were meant, so each name found goes through Matches. Both come from one Parse and
 * belong together.
 */
#include "query/name_pattern.h"

#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>

namespace query {
namespace {

std::uint8_t Folded(char c) {
  const auto byte = static_cast<std::uint8_t>(c == '_' ? ' ' : c);
  return FrontDoorNode::UpCase(byte);
}

}  // namespace

std::optional<NamePattern> NamePattern::Parse(std::string_view typed, std::string& problem) {
  NamePattern pattern;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == '*') {
      if (i + 1 != typed.size()) {
        problem = "a '*' in a name stands only at its end (every name that begins so)";
        return std::nullopt;
      }
      pattern.prefix_ = true;
    } else if (c == '?') {
      pattern.positions_.push_back(kAny);
    } else {
      // The unsigned cast keeps byte 0xFF at 255; as a signed char it would be -1, which is kAny.
      pattern.positions_.push_back(static_cast<unsigned char>(c == '_' ? ' ' : c));
    }
  }
  // The literal characters before the first '?' (a ',' of the name too: the index reads it as
  // any one character), at most a key's worth.
  std::size_t literal = 0;
  while (literal < pattern.positions_.size() && literal < fdn::kNameKeyChars &&
         pattern.positions_[literal] != kAny && pattern.positions_[literal] != ',') {
    pattern.key_ += static_cast<char>(pattern.positions_[literal]);
    ++literal;
  }
  const bool whole = literal == pattern.positions_.size() && !pattern.prefix_;
  // "M?ller" gives "M_"; 15 literal characters fill the key and leave no room for '_'.
  if (!whole && literal < fdn::kNameKeyChars) pattern.key_ += '_';
  return pattern;
}

bool NamePattern::Matches(std::string_view name) const {
  // Also keeps name[i] below within bounds.
  if (name.size() < positions_.size()) return false;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    if (positions_[i] == kAny) continue;
    if (Folded(name[i]) != Folded(static_cast<char>(positions_[i]))) return false;
  }
  // A '?' counts as a position here too.
  const bool keyLong = positions_.size() == fdn::kNameKeyChars;
  return prefix_ || keyLong || name.size() == positions_.size();
}

}  // namespace query
