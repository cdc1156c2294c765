// Upper-case forms of characters 128 to 255 in the DOS code pages the tool knows. Each table
// lists the small letters of the code page whose capital is in the same code page; every other
// character (box drawing, symbols, letters without a capital there) stays as it is.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/host_system.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct CasePair {
  std::uint8_t small;
  std::uint8_t capital;
};

// 437: the Western European letters of the first rows. Its Greek characters serve as
// mathematical signs and are left alone, as DOS leaves them.
constexpr CasePair kCodePage437[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

// 850: the same first rows, with the accented capitals that 850 adds in its later rows.
constexpr CasePair kCodePage850[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
    {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
    {0x97, 0xEB}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
    {0xA4, 0xA5}, {0xC6, 0xC7}, {0xD0, 0xD1}, {0xD5, 'I'},  {0xE4, 0xE5}, {0xE7, 0xE8},
    {0xEC, 0xED},
};

// 866: Cyrillic. The small letters a to p (0xA0-0xAF) and r to ya (0xE0-0xEF) have their
// capitals at 0x80-0x9F; the pairs from 0xF0 on are yo, Ukrainian ie, yi and short u.
constexpr CasePair kCodePage866Extra[] = {
    {0xF1, 0xF0},
    {0xF3, 0xF2},
    {0xF5, 0xF4},
    {0xF7, 0xF6},
};

void FillIdentity(std::uint8_t upper[128]) {
  for (int i = 0; i < 128; ++i) upper[i] = static_cast<std::uint8_t>(128 + i);
}

template <std::size_t N>
void Apply(const CasePair (&pairs)[N], std::uint8_t upper[128]) {
  for (const CasePair& pair : pairs) upper[pair.small - 128] = pair.capital;
}

void ApplyCyrillicRows(std::uint8_t upper[128]) {
  for (int i = 0; i < 16; ++i) {
    upper[0xA0 - 128 + i] = static_cast<std::uint8_t>(0x80 + i);
    upper[0xE0 - 128 + i] = static_cast<std::uint8_t>(0x90 + i);
  }
  Apply(kCodePage866Extra, upper);
}

std::optional<int>& SetCodePageSlot() {
  static std::optional<int> codePage;
  return codePage;
}

// The code page set, or else the one KESTREL_CODEPAGE names.
int ConfiguredCodePage() {
  if (SetCodePageSlot()) return *SetCodePageSlot();
  return CodePageFrom(std::getenv("KESTREL_CODEPAGE"));
}

}  // namespace

int CodePageFrom(const char* text) {
  if (text == nullptr || *text == '\0') return detail::DefaultCodePage();
  if (std::strlen(text) > 5) return -1;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0) return -1;
  return static_cast<int>(value);
}

void SetCodePage(std::optional<int> codePage) { SetCodePageSlot() = codePage; }

bool UpperCaseTableFor(int codePage, std::uint8_t upper[128]) {
  FillIdentity(upper);
  switch (codePage) {
    case 437:
      Apply(kCodePage437, upper);
      return true;
    case 850:
      Apply(kCodePage850, upper);
      return true;
    case 866:
      ApplyCyrillicRows(upper);
      return true;
    default:
      return false;
  }
}

bool UpperCaseTable(std::uint8_t upper[128]) {
  return UpperCaseTableFor(ConfiguredCodePage(), upper);
}

int NodelistCodePage() { return ConfiguredCodePage(); }

}  // namespace platform
