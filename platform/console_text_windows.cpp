// The wide-character command line and the console's output code page on Windows.
#include <io.h>
#include <windows.h>
// After windows.h, whose types it takes.
#include <shellapi.h>

#include <algorithm>

#include "platform/console_text.h"

namespace platform {
namespace {

// Converts in two calls, the first only to measure. The length -1 makes the count include the
// ending NUL, so "ab" gives 3 and the text is cut to 2; an empty string gives 1 and a failure 0,
// and both return empty text.
std::string Utf8Of(const wchar_t* wide) {
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 1) return std::string();
  std::string text(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), count, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(count - 1));  // without the NUL
  return text;
}

HANDLE HandleOf(std::FILE* stream) {
  const int fd = _fileno(stream);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// GetConsoleMode succeeds for console handles alone, so a stream redirected to a file or a pipe
// gives false.
bool IsConsole(std::FILE* stream) {
  DWORD mode = 0;
  const HANDLE handle = HandleOf(stream);
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> words;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    // Not the command line the run time split: keep what it gave.
    if (wide != nullptr) LocalFree(wide);
    for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
  }
  for (int i = 0; i < count; ++i) words.push_back(Utf8Of(wide[i]));
  // The pointers and the strings share one block, so this single call frees both, and it must come
  // after the last conversion.
  LocalFree(wide);
  return words;
}

Utf8Console::Utf8Console() {
  if (!IsConsole(stdout) && !IsConsole(stderr)) return;
  const UINT current = GetConsoleOutputCP();
  // Zero means the code page could not be read, and UTF-8 needs no change. Either way previous_
  // stays 0, which tells the destructor to leave the console alone.
  if (current == 0 || current == CP_UTF8) return;
  if (SetConsoleOutputCP(CP_UTF8)) previous_ = current;
}

Utf8Console::~Utf8Console() {
  if (previous_ == 0) return;
  // Text still buffered was meant for the UTF-8 code page, so it has to reach the console before
  // the old page comes back.
  std::fflush(stdout);
  std::fflush(stderr);
  SetConsoleOutputCP(previous_);
}

namespace {

// The UTF-8 text in the console's output code page.
std::string InConsoleCodePage(std::string_view utf8) {
  const UINT page = GetConsoleOutputCP();
  // Empty text counts as ASCII here and so does not reach MultiByteToWideChar, which fails for a
  // length of 0.
  if (page == 0 || page == CP_UTF8 || IsAscii(utf8)) return std::string(utf8);
  const int size = static_cast<int>(utf8.size());
  const int wideCount = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (wideCount <= 0) return std::string(utf8);
  std::wstring wide(static_cast<std::size_t>(wideCount), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wideCount);
  // Some code pages take no default character; they get the system's own.
  const char* fill = "?";
  int count = WideCharToMultiByte(page, 0, wide.data(), wideCount, nullptr, 0, fill, nullptr);
  if (count <= 0) {
    // The converting call below passes fill again, so it must hold the form that succeeded in
    // measuring, or the count might not fit.
    fill = nullptr;
    count = WideCharToMultiByte(page, 0, wide.data(), wideCount, nullptr, 0, nullptr, nullptr);
  }
  if (count <= 0) return std::string(utf8);
  std::string text(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(page, 0, wide.data(), wideCount, text.data(), count, fill, nullptr);
  return text;
}

}  // namespace

bool WriteToConsole(std::FILE* stream, std::string_view utf8) {
  if (!IsConsole(stream)) return false;
  std::string text;
  // The line ends are widened after the conversion, so "a\nb" goes out as the four bytes a, CR,
  // LF, b.
  for (char c : InConsoleCodePage(utf8)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  std::fflush(stream);
  const HANDLE console = HandleOf(stream);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    // WriteFile may take less than it is offered, so the loop goes on from what was written. A
    // text of 70000 bytes is offered as 32768, 32768 and 4464 when each piece is taken whole.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 32768));
    if (!WriteFile(console, text.data() + done, chunk, &written, nullptr) || written == 0) {
      // False makes the caller write the whole text itself, which is right only while nothing has
      // been shown; after a first piece it would appear twice.
      return done == 0 ? false : true;
    }
    done += written;
  }
  return true;
}

}  // namespace platform
