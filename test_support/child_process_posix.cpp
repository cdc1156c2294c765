// Test services on POSIX systems: children started with posix_spawn, pipes, the environment.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "test_support/child_process.h"

extern char** environ;

namespace kestrel_test {

struct ChildProcess::System {
  // -1 while there is no child to wait for: none was started, or Wait has already collected it.
  pid_t pid = -1;
};

namespace {

bool AddRedirect(posix_spawn_file_actions_t& actions, int fd, const std::string& path, int flags) {
  const char* target = path.empty() ? "/dev/null" : path.c_str();
  return posix_spawn_file_actions_addopen(&actions, fd, target, flags, 0666) == 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options)
    : system_(new System) {
  if (argv.empty()) return;
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  // Close-on-exec leaves the child only the copies made on descriptors 0 and 1. If it inherited
  // the writing end of its own input, it would never see that input end.
  if (options.pipes && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  bool ready = true;
  if (options.pipes) {
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  } else {
    ready = AddRedirect(actions, 0, "", O_RDONLY) &&
            AddRedirect(actions, 1, options.outputFile, O_WRONLY | O_CREAT | O_TRUNC);
  }
  ready = ready && AddRedirect(actions, 2, options.errorFile, O_WRONLY | O_CREAT | O_TRUNC);
  if (ready && !options.workingDirectory.empty())
    ready = posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str()) == 0;

  // posix_spawn takes pointers to non-const characters, so the arguments are copied into strings
  // that live until the call is over.
  std::vector<std::string> args = argv;
  std::vector<char*> argPointers;
  for (std::string& arg : args) argPointers.push_back(arg.data());
  argPointers.push_back(nullptr);
  std::vector<std::string> variables;
  std::vector<char*> envPointers;
  char** env = environ;
  if (const auto environment = ChildEnvironment(options)) {
    for (const auto& [name, value] : *environment) variables.push_back(name + "=" + value);
    // The pointers are taken once the vector is complete: a later push_back could move the strings
    // and leave earlier pointers dangling.
    for (std::string& variable : variables) envPointers.push_back(variable.data());
    envPointers.push_back(nullptr);
    env = envPointers.data();
  }
  if (ready &&
      posix_spawn(&system_->pid, argPointers[0], &actions, nullptr, argPointers.data(), env) != 0)
    system_->pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (!options.pipes) return;
  // The child's ends are closed here, since ReadLine would never meet the end of the output while
  // this process still held a writing end.
  close(toChild[0]);
  close(fromChild[1]);
  input_ = fdopen(toChild[1], "w");
  output_ = fdopen(fromChild[0], "r");
}

ChildProcess::~ChildProcess() {
  // Wait reads system_, so it must come before the delete.
  Wait();
  delete system_;
}

bool ChildProcess::started() const { return system_->pid > 0; }

int ChildProcess::Wait() {
  if (input_ != nullptr) std::fclose(input_);
  input_ = nullptr;
  // Closed before the wait, so that a child blocked on a full output pipe gets a write error
  // instead of keeping both processes waiting. Output not yet read is lost: call ReadLine before
  // Wait.
  if (output_ != nullptr) std::fclose(output_);
  output_ = nullptr;
  if (system_->pid <= 0) return -1;
  int status = 0;
  const pid_t pid = system_->pid;
  // Cleared so that a second Wait, such as the destructor's, returns -1 at once and never waits on
  // a process number the system may have given out again. started() is false from here on.
  system_->pid = -1;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::map<std::string, std::string> CurrentEnvironment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The first equals sign ends the name, so "A=b=c" gives the variable A the value "b=c".
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return variables;
}

Feed::Feed(const std::string& directory) : path_(directory + "/FEED.CFG") {
  made_ = mkfifo(path_.c_str(), 0600) == 0;
}

Feed::~Feed() {
  Close();
  // Only a FIFO made here is removed; when mkfifo failed because the name was taken, the file
  // there stays.
  if (made_) unlink(path_.c_str());
}

bool Feed::Connect() {
  if (!made_) return false;
  // Without a reader the open fails with ENXIO instead of waiting, so the wait has an end.
  for (int i = 0; i < 1000 && handle_ < 0; ++i) {
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      // Non-blocking mode was wanted for the open alone. With it cleared, Write waits while the
      // pipe is full instead of failing halfway through a text.
      fcntl(fd, F_SETFL, 0);
      handle_ = fd;
    } else {
      // 10 ms for each of at most 1000 tries gives the limit of about ten seconds.
      usleep(10000);
    }
  }
  return handle_ >= 0;
}

void Feed::Write(const std::string& text) {
  std::size_t done = 0;
  while (handle_ >= 0 && done < text.size()) {
    // One write may take only part of the text, so the loop goes on from the bytes already taken.
    const ssize_t n = write(static_cast<int>(handle_), text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void Feed::Close() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

bool EnvironmentHoldsEmptyValues() { return true; }

// The listing holds a descriptor of its own while it runs and counts that too, so compare two
// counts rather than reading one as exact.
long OpenFileCount() {
  return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                         std::filesystem::directory_iterator()));
}

bool OnWindows() { return false; }

}  // namespace kestrel_test
