/*
 * Loads a whole input into memory by appending fixed-size chunks, so a pipe of unknown length
 * takes the same path as a regular file. A directory is refused before the open, and the loop then
 * runs until a short read, where the stream's error flag tells a failure from the end.
 */
#include "tools/input_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/platform.h"

namespace fdcompile {
namespace {

constexpr std::size_t kChunk = 1 << 16;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool ReadInputFile(const std::string& path, std::string& text, std::string& problem) {
  text.clear();
  std::error_code error;
  const std::filesystem::path name(path);
  if (std::filesystem::is_directory(name, error)) {
    problem = "it is a directory, not a file";
    return false;
  }
  errno = 0;
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    problem = platform::ErrorText(errno != 0 ? errno : ENOENT);
    return false;
  }
  // A regular file's size is known beforehand; a pipe's is found by reading to its end.
  const std::uintmax_t size = std::filesystem::is_regular_file(name, error)
                                  ? std::filesystem::file_size(name, error)
                                  : 0;
  // The size only saves reallocations: the loop never relies on it.
  if (!error && size > 0 && size < text.max_size()) text.reserve(static_cast<std::size_t>(size));
  for (;;) {
    const std::size_t had = text.size();
    text.resize(had + kChunk);
    const std::size_t got = std::fread(text.data() + had, 1, kChunk, file.get());
    text.resize(had + got);
    // A file of 70000 bytes gives 65536, then 4464, and the second count ends the loop.
    if (got == kChunk) continue;
    if (std::ferror(file.get())) {
      problem = platform::ErrorText(errno != 0 ? errno : EIO);
      return false;
    }
    return true;
  }
}

}  // namespace fdcompile
