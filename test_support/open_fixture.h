// Fixtures of the open, lock file and page fetch tests: a directory with a small valid compiled
// nodelist made by the project's writer, a system directory beside it, and a way to run this test
// program again as a second process.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <kestrel/nodelist/nodelist.h>
#include "nodelist/error_watch.h"
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace kestrel_test {

constexpr std::uint16_t kClosed = FrontDoorNode::Closed;

// Remembers every error code the object reports, in order (seen).
using WatchedNode = fdn::ErrorWatch<FrontDoorNode>;

// Four systems, one from each data file, so that every file of the directory is written.
inline fdtest::Nodelist SmallNodelist() {
  fdtest::Nodelist list;
  list.systems = {
      {.address = {2, 280, 1, 0}, .source = fdtest::Source::Raw, .sysop = "Ann_Raw"},
      {.address = {2, 280, 1, 1}, .source = fdtest::Source::NodeFda, .sysop = "Bob_Fda"},
      {.address = {2, 280, 2, 0}, .source = fdtest::Source::NetPvt, .sysop = "Cy_Net"},
      {.address = {2, 280, 2, 1}, .source = fdtest::Source::PointPvt, .sysop = "Di_Point"},
  };
  return list;
}

// A nodelist directory ("nl") and an empty system directory ("sys") in a fresh temporary
// directory. Paths are handed to the library as host paths, which the platform layer takes as
// they are.
class NodelistDirs {
 public:
  explicit NodelistDirs(const fdtest::Nodelist& list = SmallNodelist()) {
    fdtest::WriteNodelist(nodelist(), list);
    std::filesystem::create_directories(system());
  }
  std::string nodelist() const { return temp_ / "nl"; }
  std::string system() const { return temp_ / "sys"; }
  std::string NodelistFile(const std::string& name) const { return nodelist() + "/" + name; }
  std::string SystemFile(const std::string& name) const { return system() + "/" + name; }

  void Replace(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    fdtest::WriteFile(NodelistFile(name), bytes);
  }
  void Remove(const std::string& name) const { std::filesystem::remove(NodelistFile(name)); }
  void Touch(const std::string& name) const { std::ofstream(SystemFile(name)).flush(); }

  // Names of the files in the system directory, sorted.
  std::vector<std::string> SystemFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(system())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  kestrel_test::TempDir temp_;
};

// Runs one test of this program (normally a DISABLED_ one) as a separate process, with the
// given variables added to this process's environment; its output goes nowhere. The process
// runs on while the result lives; its destructor waits for it.
inline std::unique_ptr<kestrel_test::ChildProcess> StartSelf(
    const std::string& test, const std::vector<std::pair<std::string, std::string>>& env) {
  kestrel_test::ChildOptions options;
  for (const auto& [name, value] : env) options.changes[name] = value;
  return std::make_unique<kestrel_test::ChildProcess>(
      std::vector<std::string>{kestrel_test::SelfPath(), "--gtest_also_run_disabled_tests",
                               "--gtest_filter=" + test},
      options);
}

// Starts one process per environment at the same moment and waits for all of them; the result
// is the number of processes that failed.
inline int RunSelfTogether(
    const std::string& test,
    const std::vector<std::vector<std::pair<std::string, std::string>>>& envs) {
  std::vector<std::unique_ptr<kestrel_test::ChildProcess>> children;
  for (const auto& env : envs) children.push_back(StartSelf(test, env));
  int failed = 0;
  for (auto& child : children) {
    if (child->Wait() != 0) ++failed;
  }
  return failed;
}

// The number of files this process holds open, to see that no stream is leaked.
inline long OpenDescriptors() { return kestrel_test::OpenFileCount(); }

// Waits up to about ten seconds for a file to appear.
inline bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace kestrel_test
