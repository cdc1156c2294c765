// The command line and the console of a program that works in UTF-8 text.
//
// Windows passes a program's arguments in its ANSI code page unless the program asks for the
// wide-character command line, and a console shows bytes in its output code page, which is
// seldom UTF-8. So on Windows the arguments are taken from the wide-character command line, and
// a console on standard output or error is given the UTF-8 output code page for the run; where
// that cannot be set, text for the console is converted into the console's own code page. Other
// systems pass and show the bytes as they are, and these services leave them so.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's arguments, argv[0] first, as UTF-8: on Windows from the wide-character command
// line (argv as given when it cannot be read), elsewhere argv as given.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// While it lives, a Windows console on standard output or error shows UTF-8: its output code
// page is set to UTF-8 and set back to the one it had at the end. Nothing elsewhere.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  // The output code page set back at the end; 0 when none was changed (Windows only).
  [[maybe_unused]] unsigned previous_ = 0;
};

// Writes UTF-8 text to stream when the stream is a Windows console, and returns true: the
// stream's buffer first, then the text past the C run time (which would read its bytes in its
// own locale), as UTF-8 when the console's output code page is UTF-8 and converted into that
// code page otherwise (a character it lacks as '?'), each line end as CR LF. Returns false, and
// writes nothing, for any other stream and on other systems, and when the console refuses the
// text: the caller then writes it to the stream as it does any text.
bool WriteToConsole(std::FILE* stream, std::string_view utf8);

}  // namespace platform
