// kestrel-query: lookups, walks, sysop searches and phone translation in FrontDoor's compiled
// nodelist, for a sysop's prompt and for scripts.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console_text.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"
#include "query/run.h"

int main(int argc, char** argv) {
  // A closed pipe (kestrel-query zones | head) makes writes fail instead of killing the process,
  // so the nodelist is still closed and the task lock file deleted.
  platform::ReportWriteFailuresAsErrors();
  // The answer is written in blocks of a buffer of the program's own, which the C library need
  // not size by asking the system what standard output is; a batch answer is flushed whole.
  static char output[65536];
  std::setvbuf(stdout, output, _IOFBF, sizeof output);
  // Ctrl-C, kill and a closed terminal delete the task lock file before the process ends.
  platform::HandleStopSignals();
  // The words of the command line in UTF-8 (on Windows from its wide-character form), and a
  // console that shows the UTF-8 output (on Windows its output code page set for the run).
  std::vector<std::string> words = platform::Utf8Arguments(argc, argv);
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  const platform::Utf8Console console;
  // A run that opened the nodelist may end the process in there (query/run.h); the console then
  // needs nothing put back (POSIX), or the run returns (Windows).
  return query::RunAndClose(static_cast<int>(words.size()), arguments.data());
}
