// Code-page conversion by table: the same on every system, and no call to the system.
#include <kestrel/platform/text_conversion.h>

#include <algorithm>

#include "platform/code_page_tables.h"

namespace platform {
namespace {

// Writes c as UTF-8 at out and returns the end of what it wrote.
char* PutUtf8(char16_t c, char* out) {
  if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
  } else {  // the code pages' characters all lie below U+10000
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

// The character that starts at text[at] and the bytes it takes, or false for a sequence that is
// not UTF-8: a stray continuation byte, a truncated sequence, an overlong form, a surrogate or a
// code point past U+10FFFF.
bool DecodeUtf8(std::string_view text, std::size_t at, char32_t& c, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  // The range the second byte must lie in, which rules out overlongs, surrogates and code
  // points past U+10FFFF; the bytes after it are plain continuations.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  if (text.size() - at < length) return false;
  if (byte(1) < low || byte(1) > high) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return false;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  return true;
}

// The byte of code page half for a character above ASCII, or false when it holds none.
bool ByteFor(const detail::UpperHalf& half, char32_t c, char& byte) {
  if (c > 0xFFFF) return false;
  const auto& sorted = half.byCodePoint;
  const auto found = std::lower_bound(
      sorted.begin(), sorted.end(), c,
      [](const detail::ByteOf& entry, char32_t key) { return entry.codePoint < key; });
  if (found == sorted.end() || found->codePoint != c) return false;
  byte = static_cast<char>(found->byte);
  return true;
}

}  // namespace

bool ConvertsCodePage(int codePage) { return detail::UpperHalfOf(codePage) != nullptr; }

bool CodePageToUtf8(int codePage, std::string_view text, std::string& utf8) {
  utf8.clear();
  const detail::UpperHalf* half = detail::UpperHalfOf(codePage);
  if (half == nullptr) return false;
  // Written in place: a byte takes at most three bytes of UTF-8.
  utf8.resize(text.size() * 3);
  char* out = utf8.data();
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      *out++ = c;
    } else {
      out = PutUtf8(half->characters[byte - 0x80], out);
    }
  }
  utf8.resize(static_cast<std::size_t>(out - utf8.data()));
  return true;
}

bool Utf8ToCodePage(int codePage, std::string_view utf8, std::string& text) {
  text.clear();
  const detail::UpperHalf* half = detail::UpperHalfOf(codePage);
  if (half == nullptr) return false;
  // Written in place: every character takes one byte, never more than its UTF-8.
  text.resize(utf8.size());
  char* out = text.data();
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      *out++ = utf8[at++];
      continue;
    }
    char32_t c = 0;
    std::size_t length = 0;
    if (!DecodeUtf8(utf8, at, c, length) || !ByteFor(*half, c, *out)) {
      text.clear();
      return false;
    }
    ++out;
    at += length;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return true;
}

}  // namespace platform
