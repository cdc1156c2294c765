// Whole-file reads and writes and the temporary directories of the tests.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "writer/nodelist_writer.h"

namespace fdtest {

namespace {

// Both WriteFile overloads end here. Opening with trunc replaces an existing file's contents, and
// binary mode keeps newlines untranslated, so the file ends up exactly size bytes long.
void WriteBytes(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  out.write(data, static_cast<std::streamsize>(size));
  // Closing flushes the stream's buffer, so the check below also catches a failure that shows only
  // then.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteBytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteFile(const std::string& path, const std::string& text) {
  WriteBytes(path, text.data(), text.size());
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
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
    // The result is false for a name already taken as well as for an error, so only a directory
    // made here is kept and later removed.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory under " + base.string());
}

TempDir::~TempDir() {
  // A failed removal is dropped, because an exception leaving a destructor would end the program.
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

}  // namespace fdtest
