// Test services on Windows: children started with CreateProcess, their standard handles
// inherited, and the C run time's environment kept in step with the system's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "test_support/child_process.h"

namespace kestrel_test {

// Runs child processes through CreateProcess and gives the tests a named pipe to feed, access to
// the environment and a count of open descriptors. The ChildProcess constructor prepares standard
// handles, command line and environment block, starts the child and then closes this process's
// copies of the child's handles; with pipes it wraps its own ends as streams. Wait closes those
// streams, waits for the child and gives up the process handle kept here, where null means there
// is nothing to wait for. A Feed is made first, then connected, written and closed, with Finish
// completing its overlapped operations.
struct ChildProcess::System {
  HANDLE process = nullptr;
};

namespace {

// One argument as the C run time of the child splits it again: quoted, with the backslashes
// before a quote doubled.
std::string QuoteArgument(const std::string& arg) {
  // Backslashes alone need no quoting, as they are literal unless a quote follows. An empty
  // argument must be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // The run counted so far is written here: before a quote, one backslash becomes three, two
    // that stand for it and one that escapes the quote. Before other characters the run stays as
    // it is.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// An environment block: name=value strings one after the other, ended by an empty one.
std::string EnvironmentBlock(const std::map<std::string, std::string>& variables) {
  std::map<std::string, std::string> all = variables;
  // emplace leaves a SystemRoot given by the caller in place and adds this process's value when
  // there is none.
  if (const char* root = std::getenv("SystemRoot")) all.emplace("SystemRoot", root);
  std::string block;
  for (const auto& [name, value] : all) {
    if (value.empty()) continue;  // Windows holds no empty values
    block += name + "=" + value;
    block += '\0';
  }
  // With no variables the block is this zero followed by the string's own terminator, which still
  // makes the two zeros an empty block needs.
  block += '\0';
  return block;
}

// An empty path opens the NUL device. Failure gives INVALID_HANDLE_VALUE, not null, which is why
// CloseAll tests for both.
HANDLE OpenInherited(const std::string& path, bool writes) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.empty() ? "NUL" : path.c_str(), writes ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     writes ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe whose child end is inherited and whose own end is not.
bool MakePipe(HANDLE& read, HANDLE& write, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  // If the child inherited the writing end of its own input, closing ours would not bring it to
  // end of file.
  SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// The descriptor takes over the handle, so closing the stream closes the pipe end too; the handle
// must not be closed separately afterwards.
std::FILE* StreamOver(HANDLE handle, bool writes) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), writes ? 0 : _O_RDONLY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  return _fdopen(fd, writes ? "w" : "r");
}

// UTF-8 text as UTF-16 (an invalid sequence becomes U+FFFD).
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  // The first call measures, the second fills. The size is passed explicitly, so no terminator is
  // counted: the two bytes C3 A9 give a count of 1.
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), count);
  return wide;
}

void CloseAll(std::initializer_list<HANDLE> handles) {
  for (HANDLE handle : handles) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options)
    : system_(new System) {
  // Without arguments the process handle stays null, so started() is false and Wait returns -1.
  if (argv.empty()) return;
  HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
  HANDLE ownIn = nullptr, ownOut = nullptr;
  if (options.pipes) {
    if (!MakePipe(childIn, ownIn, true)) return;
    if (!MakePipe(ownOut, childOut, false)) {
      CloseAll({childIn, ownIn});
      return;
    }
  } else {
    childIn = OpenInherited("", false);
    childOut = OpenInherited(options.outputFile, true);
  }
  childErr = OpenInherited(options.errorFile, true);

  std::string commandLine;
  // The test for an empty line is enough to place the spaces, since QuoteArgument turns even an
  // empty first argument into two quotes.
  for (const std::string& arg : argv)
    commandLine += (commandLine.empty() ? "" : " ") + QuoteArgument(arg);
  const auto environment = ChildEnvironment(options);
  std::string block;
  if (environment) block = EnvironmentBlock(*environment);

  PROCESS_INFORMATION info{};
  bool created = false;
  if (options.wideCommandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childErr;
    // CreateProcessW may write into the command line, so it gets a buffer that is not const.
    std::wstring wideLine = Wide(commandLine);
    const std::wstring program = Wide(argv[0]);
    const std::wstring directory = Wide(options.workingDirectory);
    // Naming the program separately means the PATH is not searched for it. The flags lack
    // CREATE_UNICODE_ENVIRONMENT, so the narrow block suits this wide call as well; a null block
    // passes on this process's environment.
    created = CreateProcessW(program.c_str(), wideLine.data(), nullptr, nullptr, TRUE, 0,
                             environment ? block.data() : nullptr,
                             directory.empty() ? nullptr : directory.c_str(), &startup, &info);
  } else {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childErr;
    created = CreateProcessA(
        argv[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
        environment ? block.data() : nullptr,
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(), &startup,
        &info);
  }
  // These copies must go whether or not the child started: while a writing end stayed open here,
  // reading output_ would not reach end of file.
  CloseAll({childIn, childOut, childErr});
  if (created) {
    CloseHandle(info.hThread);
    system_->process = info.hProcess;
  }
  if (!options.pipes) return;
  input_ = StreamOver(ownIn, true);
  output_ = StreamOver(ownOut, false);
}

// Blocks until the child has ended, unless Wait was called before.
ChildProcess::~ChildProcess() {
  Wait();
  delete system_;
}

bool ChildProcess::started() const { return system_->process != nullptr; }

// Closing the input first lets a child that reads to end of file finish; waiting with it open
// could last forever. The handle is taken out of system_, so a second call returns -1 and
// started() is false from then on.
int ChildProcess::Wait() {
  if (input_ != nullptr) std::fclose(input_);
  input_ = nullptr;
  if (output_ != nullptr) std::fclose(output_);
  output_ = nullptr;
  if (system_->process == nullptr) return -1;
  const HANDLE process = system_->process;
  system_->process = nullptr;
  DWORD status = 0;
  // The exit code is asked for after the wait, because a running process would report
  // STILL_ACTIVE.
  const bool ended = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process, &status);
  CloseHandle(process);
  return ended ? static_cast<int>(status) : -1;
}

std::map<std::string, std::string> CurrentEnvironment() {
  std::map<std::string, std::string> variables;
  char* strings = GetEnvironmentStringsA();
  if (strings == nullptr) return variables;
  for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
    const std::string text = entry;
    // In that example the search skips the first character and finds the sign at index 3, giving
    // the name "=C:" and the value "C:\x".
    const std::size_t equals = text.find('=', 1);  // "=C:=C:\x" keeps a drive's directory
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsA(strings);
  return variables;
}

// The argument is not used: the process id keeps names of concurrent processes apart, the counter
// those within one process.
Feed::Feed(const std::string&) {
  static int count = 0;
  path_ = "\\\\.\\pipe\\kestrel-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++count);
  const HANDLE pipe = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  made_ = pipe != INVALID_HANDLE_VALUE;
  if (made_) handle_ = reinterpret_cast<std::intptr_t>(pipe);
}

Feed::~Feed() { Close(); }

namespace {

// Waits for an overlapped operation on the pipe that did not finish at once.
bool Finish(HANDLE pipe, OVERLAPPED& operation, BOOL done, DWORD* count) {
  DWORD ignored = 0;
  if (done) return true;
  const DWORD error = GetLastError();
  // The reader opened the pipe before ConnectNamedPipe was called, which counts as connected.
  if (error == ERROR_PIPE_CONNECTED) return true;
  if (error != ERROR_IO_PENDING) return false;
  if (WaitForSingleObject(operation.hEvent, 10000) != WAIT_OBJECT_0) {
    CancelIo(pipe);
    return false;
  }
  return GetOverlappedResult(pipe, &operation, count != nullptr ? count : &ignored, FALSE) != 0;
}

}  // namespace

bool Feed::Connect() {
  if (!made_ || handle_ == -1) return false;
  const HANDLE pipe = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED operation{};
  // A manual-reset event stays signalled after the wait, so GetOverlappedResult still finds the
  // operation complete.
  operation.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const bool connected = Finish(pipe, operation, ConnectNamedPipe(pipe, &operation), nullptr);
  CloseHandle(operation.hEvent);
  return connected;
}

void Feed::Write(const std::string& text) {
  if (handle_ == -1) return;
  const HANDLE pipe = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED operation{};
  operation.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD written = 0;
  Finish(pipe, operation,
         WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, &operation),
         &written);
  CloseHandle(operation.hEvent);
}

// Setting -1 makes a repeated call harmless, including the one from the destructor, and turns
// later Connect and Write calls away.
void Feed::Close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

std::string SelfPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that does not fit returns the full buffer size and a failure returns 0; both give an
  // empty string, not a truncated path.
  return std::string(path, length < sizeof path ? length : 0);
}

// Both copies must change together: EnvironmentBlock reads through getenv, CurrentEnvironment from
// the system.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  const std::string text = value ? *value : "";
  _putenv_s(name.c_str(), text.c_str());  // an empty value removes it, as below
  SetEnvironmentVariableA(name.c_str(), text.empty() ? nullptr : text.c_str());
}

bool EnvironmentHoldsEmptyValues() { return false; }

// The C run time's open descriptors: every stream of the layer has one. (The system's handle
// count would do as well on Windows, but Wine does not keep it.)
long OpenFileCount() {
  // Descriptors open beforehand count too, so compare the values before and after a step.
  long open = 0;
  for (int fd = 0; fd < 2048; ++fd) {
    if (_get_osfhandle(fd) != -1) ++open;
  }
  return open;
}

bool OnWindows() { return true; }

}  // namespace kestrel_test
