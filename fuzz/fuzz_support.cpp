#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fuzz {

namespace {

struct Scratch {
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path dir = base != nullptr && base[0] != '\0' ? base : "/tmp";
    dir /= "kestrel-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    path = dir.string() + "/";
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& ScratchDir() {
  static Scratch scratch;
  return scratch.path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Finding("cannot write a scratch file");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

void Finding(const char* what, long detail) {
  std::fprintf(stderr, "FINDING: %s (%ld)\n", what, detail);
  std::abort();
}

std::uint32_t Capacity(std::size_t size, std::uint32_t pageSize) {
  const std::size_t pages = size / pageSize;
  return pages > 1 ? static_cast<std::uint32_t>((pages - 1) * 32) : 0;
}

void CheckError(const FrontDoorNode& node, std::int16_t code) {
  if (code < 1 || code > 31) Finding("error code outside 1 to 31", code);
  const char* meaning = FrontDoorNode::ErrorMeaning(code);
  if (meaning == nullptr || meaning[0] == '\0') Finding("an error code without a meaning", code);
  const FDNFile* file = node.ErrorFile(code);
  if (file != nullptr && std::memchr(file->path, '\0', sizeof file->path) == nullptr) {
    Finding("the file of an error without its name's end", code);
  }
}

namespace {

std::uint64_t Order(const FDNFind& find) {
  return (std::uint64_t{find.zone} << 48) | (std::uint64_t{find.net} << 32) |
         (std::uint64_t{find.node} << 16) | find.point;
}

}  // namespace

std::size_t Walk(FrontDoorNode& node, FDNFind& find, const std::function<int()>& start,
                 const WalkLimits& limits, const std::function<void(FDNFind&)>& each) {
  std::size_t matches = 0;
  std::uint64_t last = 0;
  for (int result = start(); result == 0; result = node.FindNext(find)) {
    if (++matches > limits.entries) Finding("walk past the entries of its input", limits.entries);
    if (limits.addresses) {
      if (matches > 1 && Order(find) <= last) Finding("address walk not moving forward");
      last = Order(find);
    }
    if (find.atEnd != 0) Finding("a match with atEnd set");
    if (each) each(find);
  }
  if (find.atEnd == 0 && find.kind != FDNFind::NodeKind) Finding("a walk ended with atEnd 0");
  return matches;
}

void ReadMatch(FrontDoorNode& node, FDNFind& find) {
  find.SystemName();
  find.Location();
  find.SysopName();
  find.Phone();
  find.Speed();
  find.ModemFlags();
  node.RecordLine(find);
  // Exactly the 81 bytes the translation may write, on the heap so that one more is seen.
  const std::unique_ptr<char[]> output(new char[81]);
  find.TranslatePhone(output.get());
  const FDNPosition position = find.Position();
  if (position == 0) return;
  FDNFind copy;
  node.ClearError();
  if (copy.SetPosition(position, node) != 1) {
    // Only a failed allocation or an index file gone since may refuse it.
    const std::int16_t error = node.GetError();
    if (error == FrontDoorNode::NoMemWork || error == FrontDoorNode::NodelistIdxOpenFailed ||
        error == FrontDoorNode::UserlistIdxOpenFailed) {
      return;
    }
    Finding("position of a match not set again", error);
  }
  if (copy.zone != find.zone || copy.net != find.net || copy.node != find.node ||
      copy.point != find.point || copy.recordRef != find.recordRef) {
    Finding("position of a match names another entry");
  }
  if (copy.Position() != 0) Finding("a set position with a path");
}

}  // namespace fuzz
