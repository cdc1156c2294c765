// Whole-file reads and the temporary directories of the tests.
#include "test_support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace kestrel_test {

// Reads whole files for the tests, makes and removes their temporary directories and lists what a
// run left behind. ReadFile tells a file that cannot be opened from one that fails midway, and an
// empty file gives an empty vector.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

TempDir::TempDir() {
  namespace fs = std::filesystem;
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("kestrel-" + std::to_string(random() % 1000000000000ULL));
    std::error_code error;
    // create_directory returns false for a name that already exists, so another directory is not
    // taken over; the loop draws a new number instead.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory under " + base.string());
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, error);
}

std::vector<std::string> RunLeftovers(const std::string& directory,
                                      const std::string& semaphores) {
  std::vector<std::string> names;
  for (const std::string& dir : {directory, semaphores}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      // The first text may stand anywhere in the name, while rfind from position 0 accepts the
      // second only at the start.
      if (name.find("kestrel-new") != std::string::npos || name.rfind("FDNODE", 0) == 0) {
        names.push_back(name);
      }
    }
  }
  return names;
}

}  // namespace kestrel_test
