// Code-page conversion with the Windows conversion functions, through UTF-16.
#include <windows.h>

#include <string>

#include <kestrel/platform/text_conversion.h>

namespace platform {
namespace {

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

// The text in code page from as UTF-16; strict: an invalid sequence fails.
bool ToWide(UINT from, std::string_view text, std::wstring& wide) {
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (count <= 0) return false;
  wide.assign(static_cast<std::size_t>(count), L'\0');
  return MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), count) ==
         count;
}

// UTF-16 in code page to; a character that code page does not hold fails (no best fit).
bool FromWide(UINT to, const std::wstring& wide, std::string& text) {
  const int size = static_cast<int>(wide.size());
  const DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* usedDefault = to == CP_UTF8 ? nullptr : &defaulted;
  const int count =
      WideCharToMultiByte(to, flags, wide.data(), size, nullptr, 0, nullptr, usedDefault);
  if (count <= 0 || defaulted) return false;
  text.assign(static_cast<std::size_t>(count), '\0');
  return WideCharToMultiByte(to, flags, wide.data(), size, text.data(), count, nullptr,
                             usedDefault) == count &&
         !defaulted;
}

bool Convert(UINT from, UINT to, int codePage, std::string_view in, std::string& out) {
  out.clear();
  if (!ConvertsCodePage(codePage)) return false;
  if (IsAscii(in)) {  // ASCII is the same in all three code pages and in UTF-8
    out.assign(in);
    return true;
  }
  std::wstring wide;
  if (!ToWide(from, in, wide) || !FromWide(to, wide, out)) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

bool ConvertsCodePage(int codePage) {
  return codePage == 437 || codePage == 850 || codePage == 866;
}

bool CodePageToUtf8(int codePage, std::string_view text, std::string& utf8) {
  return Convert(static_cast<UINT>(codePage), CP_UTF8, codePage, text, utf8);
}

bool Utf8ToCodePage(int codePage, std::string_view utf8, std::string& text) {
  return Convert(CP_UTF8, static_cast<UINT>(codePage), codePage, utf8, text);
}

}  // namespace platform
