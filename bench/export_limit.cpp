// The physical limit of an export, as a program to time against kestrel: it starts, reads the
// pages the export must touch, writes a list of the export's size, syncs it and renames it over
// the old list, and syncs the directory, as the tool's durable replacement does. Nothing else: no
// configuration to parse, no index to search, no lines to build.
//
// Usage: export_limit PLAN
// PLAN is a text file that export_bench writes from the export's own searches:
//   BYTES FINAL TEMPORARY     first line: the list's size, its path, the temporary file beside it
//   OFFSET LENGTH PATH        then one line per run of whole 4 KiB pages of a file the export
//                             reads (paths without blanks)
// Each run is read with positioned reads of up to 256 KiB; the list is made of the first bytes
// read (line ends where they are fewer). POSIX only, like the benchmark that runs it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

int Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "export_limit: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  return 1;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: export_limit PLAN\n", stderr);
    return 2;
  }
  std::FILE* plan = std::fopen(argv[1], "r");
  if (plan == nullptr) return Fail("cannot open", argv[1]);
  unsigned long long listBytes = 0;
  static char finalPath[4096], temporaryPath[4096], path[4096];
  if (std::fscanf(plan, "%llu %4095s %4095s", &listBytes, finalPath, temporaryPath) != 3) {
    std::fputs("export_limit: the plan has no list line\n", stderr);
    return 2;
  }
  // The runs are read in pieces into one buffer, which the list takes its first bytes from: the
  // memory touched is the buffer's and the list's, as the tool's is its cache's and its own.
  constexpr std::size_t kPiece = 256u << 10;
  std::vector<unsigned char> buffer(kPiece);
  std::vector<unsigned char> list(listBytes, '\n');
  std::size_t filled = 0;
  std::map<std::string, int> files;
  unsigned long long offset = 0, length = 0;
  while (std::fscanf(plan, "%llu %llu %4095s", &offset, &length, path) == 3) {
    int& fd = files[path];
    if (fd == 0) {
      fd = ::open(path, O_RDONLY);
      if (fd < 0) return Fail("cannot open", path);
    }
    for (unsigned long long done = 0; done < length;) {
      const auto piece =
          static_cast<std::size_t>(std::min<unsigned long long>(kPiece, length - done));
      const ssize_t got = ::pread(fd, buffer.data(), piece, static_cast<off_t>(offset + done));
      if (got < 0) return Fail("cannot read", path);
      if (got == 0) break;
      const std::size_t take = std::min(static_cast<std::size_t>(got), list.size() - filled);
      std::memcpy(list.data() + filled, buffer.data(), take);
      filled += take;
      done += static_cast<unsigned long long>(got);
    }
  }
  std::fclose(plan);

  const int out = ::open(temporaryPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return Fail("cannot create", temporaryPath);
  for (std::size_t done = 0; done < list.size();) {
    const ssize_t wrote = ::write(out, list.data() + done, list.size() - done);
    if (wrote <= 0) return Fail("cannot write", temporaryPath);
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(out) != 0 || ::close(out) != 0) return Fail("cannot sync", temporaryPath);
  if (std::rename(temporaryPath, finalPath) != 0) return Fail("cannot rename", finalPath);
  const int directory = ::open(DirectoryOf(finalPath).c_str(), O_RDONLY | O_DIRECTORY);
  if (directory < 0 || ::fsync(directory) != 0) return Fail("cannot sync", finalPath);
  ::close(directory);
  return 0;
}
