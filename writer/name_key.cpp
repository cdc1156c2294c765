// Name keys of USERLIST.FDX, as the compiler stores them for a sysop name.
#include <algorithm>
#include <string_view>

#include "nodelist/layout.h"
#include "platform/platform.h"
#include "writer/nodelist_writer.h"

namespace fdtest {

// Turns a sysop name into the fixed-width key that user entries sort by: a lead byte, then the
// name in upper case, padded with blanks and cut at kNameKeyChars. MakeNameKey converts one name
// and keeps its underscores. NameKeys builds a map of 256 characters once, so that OfField can
// convert many fields by lookup, with underscores read as blanks. In both, code page 0 selects the
// table of the page in use.
NameKey MakeNameKey(const std::string& name) { return MakeNameKey(name, 0); }

NameKey MakeNameKey(const std::string& name, int codePage) {
  NameKey key;
  key.fill(' ');
  const std::size_t length = std::min(name.size(), fdn::kNameKeyChars);
  std::uint8_t upper[128];
  bool tableBuilt = false;
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<std::uint8_t>(name[i]);
    if (c >= 'a' && c <= 'z') {
      c = static_cast<std::uint8_t>(c - 32);
    } else if (c >= 128) {
      // The table follows the code page in use, which a test may change: read it per key.
      if (!tableBuilt) {
        if (codePage == 0) {
          platform::UpperCaseTable(upper);
        } else {
          platform::UpperCaseTableFor(codePage, upper);
        }
        tableBuilt = true;
      }
      // The table starts at character 128, so 0x84 is found at index 4.
      c = upper[c - 128];
    }
    key[1 + i] = c;
  }
  key[0] = fdn::kNameKeyLead;
  return key;
}

NameKeys::NameKeys(int codePage) {
  std::uint8_t upper[128];
  if (codePage == 0) {
    platform::UpperCaseTable(upper);
  } else {
    platform::UpperCaseTableFor(codePage, upper);
  }
  for (int c = 0; c < 256; ++c) {
    byteOf_[c] = c == '_'               ? ' '
                 : c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32)
                 : c >= 128             ? upper[c - 128]
                                        : static_cast<std::uint8_t>(c);
  }
}

NameKey NameKeys::OfField(std::string_view field) const {
  NameKey key;
  key.fill(' ');
  key[0] = fdn::kNameKeyLead;
  const std::size_t length = std::min(field.size(), fdn::kNameKeyChars);
  for (std::size_t i = 0; i < length; ++i) {
    // The cast keeps characters above 127 from becoming negative indexes where char is signed.
    key[1 + i] = byteOf_[static_cast<std::uint8_t>(field[i])];
  }
  return key;
}

}  // namespace fdtest
