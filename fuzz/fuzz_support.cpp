/*
 * Prepares what a fuzz input needs on disk and in the allocator, then checks what the library
 * answers. NodelistFiles turns input parts into a nodelist directory, and Walk drives a search
 * over a node to its end, counting matches against a bound of the kind Capacity computes.
 * ReadMatch takes one match further, through its accessors and a position round trip. Failed
 * checks end in Finding, which does not return, so code after a check may rely on what it tested.
 * The scratch directory and the allocation hook outlive a single call and must be released by
 * their destructors.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "nodelist/allocation.h"
#include "nodelist/layout.h"

namespace fuzz {

namespace {

// The process id in the name keeps processes that run side by side out of each other's files.
// Removal needs a normal exit: abort() runs no static destructors, so the directory stays behind
// after a Finding.
struct Scratch {
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path dir = base != nullptr && base[0] != '\0' ? base : "/tmp";
    dir /= "kestrel-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    path = dir.string() + "/";
  }
  ~Scratch() {
    // With an error_code a failed removal is ignored; an exception leaving the destructor would
    // end the process.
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

namespace {

// The null entry is the slot of kRawFile. Write takes that name from RawName, since a std::string
// must not be built from null.
constexpr const char* kFileNames[kNodelistFiles] = {"NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX",
                                                    "PHONE.FDA",    "FDNODE.FDA",   nullptr,
                                                    "FDNET.PVT",    "FDPOINT.PVT"};

// The raw nodelist's name as the open will form it, or empty when the extension would not name
// a file inside the directory (the open then finds no raw nodelist, which is fine).
std::string RawName(std::string_view index) {
  const std::size_t field = fdn::kNodelistExtension;
  if (index.size() < field + 4) return "NODELIST.";
  const std::size_t length = static_cast<std::uint8_t>(index[field]);
  // The size check above covers the length byte and three characters, so a greater length could
  // read past index. Length 3 with "001" gives NODELIST.001, while a '/' among the characters
  // gives an empty name.
  if (length > 3) return "";
  std::string name = "NODELIST.";
  for (std::size_t i = 0; i < length; ++i) {
    const char c = index[field + 1 + i];
    if (c == '\0') break;
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!plain) return "";
    name += c;
  }
  return name;
}

}  // namespace

NodelistFiles::NodelistFiles(std::string dir) : dir_(std::move(dir)) {
  std::filesystem::create_directories(dir_);
}

void NodelistFiles::Write(const std::vector<std::string_view>& parts, std::size_t first) {
  // The old files go first because the raw nodelist's name can change between inputs, and a
  // leftover would be seen by the next open.
  for (std::size_t i = 0; i < kNodelistFiles; ++i) {
    if (!paths_[i].empty()) RemoveFile(paths_[i]);
    paths_[i].clear();
    sizes_[i] = 0;
  }
  const auto part = [&](std::size_t i) {
    return first + i < parts.size() ? parts[first + i] : std::string_view{};
  };
  for (std::size_t i = 0; i < kNodelistFiles; ++i) {
    const std::string_view bytes = part(i);
    if (bytes.empty()) continue;
    const std::string name = i == kRawFile ? RawName(part(0)) : kFileNames[i];
    if (name.empty()) continue;
    // This is plain concatenation, so dir_ has to end in a separator.
    paths_[i] = dir_ + name;
    sizes_[i] = bytes.size();
    WriteFile(paths_[i], bytes);
  }
}

FailingAllocations::FailingAllocations(std::uint8_t period, bool once) : period_(period) {
  if (period_ == 0) return;
  // The hook keeps this, so the object must stay in place until its destructor clears the hook.
  // With period 3, allocations 3, 6 and 9 fail; with once, just the third.
  fdn::SetAllocationFailure([this, once](std::size_t) {
    ++seen_;
    const bool fail = once ? seen_ == period_ : seen_ % period_ == 0;
    if (fail) ++failed_;
    return fail;
  });
}

FailingAllocations::~FailingAllocations() {
  if (period_ != 0) fdn::SetAllocationFailure(nullptr);
}

void Finding(const char* what, long detail) {
  std::fprintf(stderr, "FINDING: %s (%ld)\n", what, detail);
  std::abort();
}

std::uint32_t Capacity(std::size_t size, std::uint32_t pageSize) {
  // The division drops a partial last page. With pages of 741 bytes, 2223 bytes make 3 pages, 2
  // after the header, so 64 entries. pageSize must not be 0.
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

// Packs zone highest and point lowest, so one comparison orders whole addresses: 1:2/3.4 becomes
// 0x0001000200030004.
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
    // This bound also ends a walk that goes round in a cycle.
    if (++matches > limits.entries) Finding("walk past the entries of its input", limits.entries);
    if (limits.addresses) {
      // The first match is exempt, or 0:0/0.0 would fail against the initial 0. A repeated address
      // is a finding too.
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
  // Clears older errors so that GetError below tells of this SetPosition alone.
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

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < 8) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    // A last line without LF has end equal to the text's size, and the min keeps the removal
    // inside it.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace fuzz
