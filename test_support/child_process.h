// For tests only: the few operating system services that tests of both systems need beside
// the platform layer itself. A test that needs a second process starts it here, so the same
// test runs on POSIX systems and on Windows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrel_test {

struct ChildOptions {
  // The directory the child starts in; empty for this process's current directory.
  std::string workingDirectory;
  // Exactly these variables when set (Windows adds SystemRoot, without which no program runs
  // there); this process's environment when not.
  std::optional<std::map<std::string, std::string>> environment;
  // Changes to that environment (or to this process's): a value sets a variable, none removes it.
  std::map<std::string, std::optional<std::string>> changes;
  // Standard input and output as pipes to this process (ReadLine, WriteLine); otherwise the
  // input is empty and the output goes to outputFile, or nowhere when that is empty.
  bool pipes = false;
  std::string outputFile;
  std::string errorFile;  // standard error; nowhere when empty
  // Windows: the arguments are UTF-8 and reach the child as its wide-character command line, as
  // a console passes what a user types; otherwise they pass in the ANSI code page. POSIX
  // systems pass the bytes either way.
  bool wideCommandLine = false;
};

// A program running as a child process; the destructor ends its input and waits for it.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const;
  // The next line the child prints, without its line end; empty when it printed none.
  std::string ReadLine();
  void WriteLine(const std::string& text);
  // Ends the child's input, then waits for it: its exit status, -1 when it did not start or did
  // not end by exiting.
  int Wait();

 private:
  struct System;  // the system's handles, in the system's own file
  System* system_ = nullptr;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

// A file that a test feeds to a child while the child waits for it: a FIFO on POSIX systems, a
// named pipe on Windows. The child opens path() as it opens any file and reads what the test
// writes; it sees the end when the test closes the feed. So a test can hold a run at the point
// where it reads that file and look at what the run has done so far.
class Feed {
 public:
  // The FIFO is made in directory (POSIX systems); Windows names a pipe of its own.
  explicit Feed(const std::string& directory);
  ~Feed();
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  const std::string& path() const { return path_; }
  // Waits up to about ten seconds for the child to open the file; false when it did not.
  bool Connect();
  void Write(const std::string& text);
  void Close();

 private:
  std::string path_;
  std::intptr_t handle_ = -1;  // the system's descriptor or handle of the writing end
  bool made_ = false;
};

// This process's environment variables.
std::map<std::string, std::string> CurrentEnvironment();

// The environment a child gets: none when it simply inherits this process's.
std::optional<std::map<std::string, std::string>> ChildEnvironment(const ChildOptions& options);

// The path of the running test program.
std::string SelfPath();

// Sets a variable of this process's environment (inherited by children), or removes it.
// Windows holds no empty values: there an empty value removes the variable.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

// True when the environment can hold a variable with an empty value (false on Windows).
bool EnvironmentHoldsEmptyValues();

// The number of files this process holds open, to see that no stream is leaked.
long OpenFileCount();

// True on Windows, for the few expectations that follow the system's own rules there.
bool OnWindows();

}  // namespace kestrel_test
