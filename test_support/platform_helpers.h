// Helpers for the platform tests only: a scratch directory, a scoped environment variable and
// a second process (platform_test_helper) driven through pipes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support/child_process.h"

namespace kestrel_test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate = base / ("kestrel-platform-" + std::to_string(random() % 1000000000));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
    if (path_.empty()) throw std::runtime_error("no scratch directory");
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes a file (and its directories) below the scratch directory.
  void Write(const std::string& relative, const std::string& content = "") const {
    const std::filesystem::path full = *this / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
  }
  void MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(*this / relative);
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

// Sets (or with nullopt unsets) an environment variable and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) { SetEnvironment(name_, value); }
  std::string name_;
  std::optional<std::string> old_;
};

// platform_test_helper running as a child process; its stdin and stdout are pipes to us.
class HelperProcess {
 public:
  explicit HelperProcess(std::vector<std::string> args) {
    args.insert(args.begin(), KESTREL_PLATFORM_TEST_HELPER);
    ChildOptions options;
    options.pipes = true;
    child_ = std::make_unique<ChildProcess>(args, options);
  }

  bool started() const { return child_->started(); }
  // The next line the helper prints, without its line end; empty when it printed none.
  std::string ReadLine() { return child_->ReadLine(); }
  void WriteLine(const char* text) { child_->WriteLine(text); }
  // Ends the helper's input, which lets a holding helper close its file and end; then waits.
  int Wait() { return child_->Wait(); }

 private:
  std::unique_ptr<ChildProcess> child_;
};

}  // namespace kestrel_test
