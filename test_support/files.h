// Whole-file reads and the temporary directories of the tests. Failures throw
// std::runtime_error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel_test {

std::vector<std::uint8_t> ReadFile(const std::string& path);

// What a run of the tool left behind: the temporary outbound files (*kestrel-new) in directory
// and the task lock files (FDNODE*) in semaphores, by name.
std::vector<std::string> RunLeftovers(const std::string& directory, const std::string& semaphores);

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace kestrel_test
