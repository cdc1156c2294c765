// Modem capability flags as the flag text of a nodelist line.
//
// FDNODE.FDA records hold a 32-bit flag word, rendered through one of two tables chosen by the
// record layout (recordLayout 0: the first, otherwise the second). Flags appear in the table's
// order, not in the order of their bits. flagText holds at most 99 characters: a word whose
// flags need more keeps the flags that fit, whole, and drops the rest from the end. Text records
// carry their flags as the rest of the line after the speed field, returned as the line holds it.
#include <array>
#include <cstring>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>

namespace {

struct Flag {
  int bit;
  const char* text;
};

constexpr std::array<Flag, 27> kFirstLayoutFlags = {{
    {1, "CM"},      {2, "MO"},      {23, "LO"},     {12, "MNP"}, {14, "V32"}, {21, "V32B"},
    {17, "V42"},    {20, "V42B"},   {15, "V33"},    {16, "V34"}, {24, "ZYX"}, {3, "HST"},
    {4, "H96"},     {22, "H16"},    {28, "FAX"},    {19, "XA"},  {8, "XB"},   {18, "XC"},
    {10, "XP"},     {9, "XR"},      {11, "XW"},     {7, "XX"},   {25, "UISDNA"},
    {26, "UISDNB"}, {27, "UISDNC"}, {5, "PEP"},     {6, "MAX"},
}};

constexpr std::array<Flag, 26> kSecondLayoutFlags = {{
    {0, "CM"},     {1, "MO"},     {2, "LO"},     {3, "MN"},     {4, "V32"},   {5, "V32B"},
    {6, "V42"},    {7, "V42B"},   {8, "V34"},    {10, "ZYX"},   {11, "HST"},  {12, "FAX"},
    {13, "X2C"},   {14, "X2S"},   {17, "XA"},    {18, "XB"},    {19, "XC"},   {20, "XP"},
    {21, "XR"},    {22, "XW"},    {23, "XX"},    {24, "X75"},   {25, "V110L"}, {26, "V110H"},
    {27, "V120L"}, {28, "V120H"},
}};

constexpr std::size_t kFlagTextMax = sizeof(FrontDoorNode::flagText) - 1;

// Appends the flags of table whose bits are set in word, comma-separated, as long as each fits
// whole within kFlagTextMax characters; the first flag that does not fit ends the text.
template <std::size_t N>
void Render(const std::array<Flag, N>& table, std::uint32_t word, char* out) {
  std::size_t length = 0;
  for (const Flag& flag : table) {
    if ((word & (std::uint32_t{1} << flag.bit)) == 0) continue;
    const std::size_t separator = length > 0 ? 1 : 0;
    const std::size_t size = std::strlen(flag.text);
    if (length + separator + size > kFlagTextMax) break;
    if (separator) out[length++] = ',';
    std::memcpy(out + length, flag.text, size);
    length += size;
  }
  out[length] = 0;
}

}  // namespace

const char* FrontDoorNode::RenderFlags(std::uint32_t word) {
  if (recordLayout == 0) {
    Render(kFirstLayoutFlags, word, flagText);
  } else {
    Render(kSecondLayoutFlags, word, flagText);
  }
  return flagText;
}

const char* FrontDoorNode::ModemFlags(FDNFind& find) {
  if (IsClosed() || recordArea == nullptr) {
    OnError(NodelistClosed);
    return nullptr;
  }
  ReadRecord(find.recordRef);
  if ((find.recordRef >> 24) == fdn::kRefKindNodeFda) {
    return RenderFlags(fdn::GetLE32(recordArea + fdn::kRecordModemFlags));
  }
  return FieldStart(lineArea, 5);
}
