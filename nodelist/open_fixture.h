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
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "nodelist/nodelist.h"
#include "testing/nodelist_writer.h"

namespace fdcore {

constexpr std::uint16_t kClosed = FrontDoorNode::Closed;

// Remembers every error code the object reports, in order.
class WatchedNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  std::int16_t OnError(std::int16_t code) override {
    seen.push_back(code);
    return FrontDoorNode::OnError(code);
  }
  std::vector<std::int16_t> seen;
};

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
  fdtest::TempDir temp_;
};

// The shell command that runs one test of this program (normally a DISABLED_ one) as a separate
// process with the given environment.
inline std::string SelfCommand(const std::string& test,
                               const std::vector<std::pair<std::string, std::string>>& env) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command;
  for (const auto& [name, value] : env) command += name + "='" + value + "' ";
  return command + "'" + self + "' --gtest_also_run_disabled_tests --gtest_filter='" + test +
         "' >/dev/null 2>&1";
}

// Runs it in the background: returns at once while the process goes on.
inline void StartSelf(const std::string& test,
                      const std::vector<std::pair<std::string, std::string>>& env) {
  std::system(("(" + SelfCommand(test, env) + ") &").c_str());
}

// Starts one process per environment at the same moment and waits for all of them; the result
// is the number of processes that failed.
inline int RunSelfTogether(
    const std::string& test,
    const std::vector<std::vector<std::pair<std::string, std::string>>>& envs) {
  std::string command = "failed=0; pids=''; ";
  for (const auto& env : envs) command += SelfCommand(test, env) + " & pids=\"$pids $!\"; ";
  command += "for p in $pids; do wait $p || failed=$((failed+1)); done; exit $failed";
  const int status = std::system(command.c_str());
  return status < 0 ? -1 : (status >> 8) & 0xFF;
}

// The number of file descriptors this process holds, to see that no stream is leaked.
inline long OpenDescriptors() {
  return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                         std::filesystem::directory_iterator()));
}

// Waits up to about ten seconds for a file to appear.
inline bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace fdcore
