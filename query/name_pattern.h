// A sysop name as a person types it, made into the name index's search key and the test that
// the answers pass.
//
// In a typed name a blank and an underscore both mean a blank, a '?' stands for any one
// character, and a '*' at the end means every name that begins so. The index holds the first 15
// characters of each name (the key), with its own wildcards '_' (the name ends here) and ','
// (any one character). The search key is the name up to its first '?' (or ','), cut to the 15
// characters of a key and ended by the index's '_' when shorter than the name; every answer is
// then compared with the whole typed name, letters folded as the name index folds them. A ','
// of the index would stop the search at the first name that does not match it, so a '?' is
// never passed on as one. A name of exactly 15 characters (the whole key) finds every name that
// begins with them, as the index does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace query {

class NamePattern {
 public:
  // The pattern of a typed name (in the nodelist's code page), or none with a one-line reason.
  static std::optional<NamePattern> Parse(std::string_view typed, std::string& problem);

  // The key to search the name index with (the library's FindSysop name).
  const std::string& key() const { return key_; }
  // True when a sysop name of the nodelist (its blanks or underscores) fits the whole pattern.
  bool Matches(std::string_view name) const;

 private:
  static constexpr int kAny = -1;
  std::vector<int> positions_;  // a byte or kAny
  bool prefix_ = false;         // '*' at the end
  std::string key_;
};

}  // namespace query
