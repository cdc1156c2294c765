// A whole nodelist directory from one input: the input's parts are the files of the directory,
// opened through the public interface, then every walk run to its end (the records, flags, phone
// translation and position of its first few matches read), the name and address lookups, the
// positions the input names, and the operations of the object once closed.
//
// Input: control bytes, then the files, each part after the marker: NODELIST.FDX, USERLIST.FDX,
// PHONE.FDX, PHONE.FDA, FDNODE.FDA, the raw nodelist (named after the extension NODELIST.FDX
// gives), FDNET.PVT, FDPOINT.PVT, and a last part of texts (names and phone numbers to look up,
// one a line). An empty or missing part leaves its file out. Control bytes: the option word (the
// on-demand and no-root bits); a flags byte; the task number; a period n (every n-th allocation
// of the library fails; 0: none); three bytes not used; then positions to set, 4 bytes each.
// Flags: bit 0 takes a task lock file; bit 1 opens with the constructor that takes no options
// (a lock file, but no system directory); bit 2 puts FrontDoor's freeze file in the system
// directory for the busy test; bit 3 removes the index files before the last searches; bit 4
// also opens an object whose directories do not fit their fields; bit 5 runs everything on the
// library's page cache, with a budget of 4 KiB times the byte after the period.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "nodelist/allocation.h"
#include "nodelist/bytes.h"
#include "nodelist/layout.h"

namespace {

constexpr std::size_t kMaxWalked = 4;  // zones, nets of a zone, nodes of a net walked further
constexpr std::size_t kMaxRead = 3;    // matches of one walk whose records are read

struct Directory {
  std::string nodelist = fuzz::ScratchDir() + "nl/";
  std::string system = fuzz::ScratchDir() + "sys/";
};

Directory& Dir() {
  static Directory dir = [] {
    Directory made;
    std::filesystem::create_directories(made.nodelist);
    std::filesystem::create_directories(made.system);
    return made;
  }();
  return dir;
}

std::uint16_t Byte(std::string_view part, std::size_t i) {
  return i < part.size() ? static_cast<std::uint8_t>(part[i]) : 0;
}

void WriteDirectory(const std::vector<std::string_view>& parts) {
  static fuzz::NodelistFiles files(Dir().nodelist);
  files.Write(parts, 1);
}

struct Run {
  FrontDoorNode& node;
  std::uint32_t nodelistEntries;
  std::uint32_t userlistEntries;
  std::vector<std::string> sysops;

  fuzz::WalkLimits Addresses() const { return {nodelistEntries, true}; }

  // Walks to the end, reading the records of the first few matches.
  void Walk(FDNFind& find, const std::function<int()>& start, const fuzz::WalkLimits& limits,
            const std::function<void(FDNFind&)>& each) {
    std::size_t read = 0;
    fuzz::Walk(node, find, start, limits, [&](FDNFind& f) {
      if (read++ < kMaxRead) Read(f);
      if (each) each(f);
    });
  }

  void Read(FDNFind& find) {
    fuzz::ReadMatch(node, find);
    if (sysops.size() < kMaxWalked) {
      const char* sysop = find.SysopName();
      if (sysop != nullptr) sysops.emplace_back(sysop);
    }
  }

  void Points(std::uint16_t zone, std::uint16_t net, std::uint16_t number) {
    FDNFind find;
    for (const std::uint16_t first : {std::uint16_t{0}, std::uint16_t{1}}) {
      Walk(
          find, [&] { return node.FindPoints(find, zone, net, number, first); }, Addresses(),
          nullptr);
    }
  }

  void Nodes(std::uint16_t zone, std::uint16_t net) {
    FDNFind find;
    std::vector<std::uint16_t> nodes;
    Walk(
        find, [&] { return node.FindNodes(find, zone, net); }, Addresses(),
        [&](FDNFind& f) {
          if (nodes.size() < kMaxWalked) nodes.push_back(f.node);
        });
    for (std::uint16_t n : nodes) Points(zone, net, n);
  }

  void Everything() {
    FDNFind find;
    std::vector<std::uint16_t> zones;
    Walk(
        find, [&] { return node.FindZones(find); }, Addresses(),
        [&](FDNFind& f) {
          if (zones.size() < kMaxWalked) zones.push_back(f.zone);
        });
    for (std::uint16_t zone : zones) {
      std::vector<std::uint16_t> nets;
      Walk(
          find, [&] { return node.FindNets(find, zone); }, Addresses(),
          [&](FDNFind& f) {
            if (nets.size() < kMaxWalked) nets.push_back(f.net);
          });
      for (std::uint16_t net : nets) Nodes(zone, net);
    }
    // The walks from places no entry needs to have.
    fuzz::Walk(
        node, find, [&] { return node.FindNets(find, 1, 0); }, Addresses(), nullptr);
    Nodes(1, 1);
    Points(1, 1, 1);
  }

  // The walks and a name search again with a handle that takes every other entry, so that
  // the searches step past refused ones.
  void Choosy() {
    struct EveryOther : FDNFind {
      int Accept() override { return (++asked & 1) != 0 ? 1 : 0; }
      unsigned asked = 0;
    };
    const auto walk = [&](const std::function<int(FDNFind&)>& start, bool addresses) {
      EveryOther find;
      fuzz::Walk(
          node, find, [&] { return start(find); },
          {addresses ? nodelistEntries : userlistEntries, addresses}, nullptr);
    };
    walk([&](FDNFind& f) { return node.FindZones(f); }, true);
    walk([&](FDNFind& f) { return node.FindNets(f, 1); }, true);
    walk([&](FDNFind& f) { return node.FindNodes(f, 1, 1); }, true);
    walk([&](FDNFind& f) { return node.FindPoints(f, 1, 1, 1); }, true);
    walk([&](FDNFind& f) { return node.FindSysop(f, "_"); }, false);
  }

  void Names(const std::vector<std::string>& texts) {
    std::vector<std::string> names = sysops;
    names.insert(names.end(), texts.begin(), texts.end());
    for (const char* pattern : {"_", ",", ""}) names.emplace_back(pattern);
    for (const std::string& name : names) {
      FDNFind find;
      Walk(
          find, [&] { return node.FindSysop(find, name.c_str()); }, {userlistEntries, false},
          nullptr);
      find.Advance();
    }
  }

  void Lookups(const std::vector<std::string>& texts, std::string_view control) {
    FDNFind find;
    for (const std::string& text : texts) {
      char output[81];
      node.TranslateNumber(text.c_str(), output,
                           fdn::GetLE32(node.phoneHeader + fdn::kHeaderRootPage));
      std::uint16_t a[4] = {};
      for (std::size_t i = 0; i < 8 && i < text.size(); ++i) {
        a[i / 2] = static_cast<std::uint16_t>(a[i / 2] << 8 | static_cast<std::uint8_t>(text[i]));
      }
      if (node.FindNode(find, a[0], a[1], a[2], a[3]) == 0) fuzz::ReadMatch(node, find);
    }
    for (std::size_t i = 8; i + 3 < control.size() && i < 8 + 4 * 8; i += 4) {
      const std::uint32_t position =
          fdn::GetLE32(reinterpret_cast<const std::uint8_t*>(control.data() + i));
      FDNFind set;
      if (set.SetPosition(position, node) == 1) fuzz::ReadMatch(node, set);
      set.SetPosition(position);
      node.FindNext(set);
    }
    node.ReadRecord(0x01000001);
    node.RenderFlags(0xFFFFFFFF);
  }
};

}  // namespace

namespace {

enum Flag : std::uint8_t {
  kLock = 1,
  kPlainConstructor = 2,
  kFrozen = 4,
  kFilesVanish = 8,
  kLongDirectories = 16,
  kPageCache = 32,
};

// The file object on its own: a name that does not fit, operations without a stream, and reads,
// seeks and line reads on an index of the directory.
void FileObject(const std::string& dir, std::string_view index) {
  FDNFile file;
  const std::string tooLong(kFDNPathSize, 'N');
  file.SetPath(dir.c_str(), tooLong.c_str());
  file.Open();
  char bytes[64];
  file.Seek(0, 0);
  file.Read(bytes, 1, 4, 1);
  file.ReadSome(bytes, sizeof bytes);
  file.Size();
  file.ClearError();
  file.SetPath(dir.c_str(), index.empty() ? "MISSING" : "NODELIST.FDX");
  if (file.Open() == 0) return;
  file.Seek(3, 1);
  file.Seek(0, 2);
  file.Seek(0, 9);
  file.Seek(-5, 0);
  file.Read(bytes, 2, 8, 1);
  file.Read(bytes, 1, 64, 0);
  file.Size();
  file.ReadAt(0xFFFFFFFFu, bytes, 4);
  file.Seek(0, 0);
  FrontDoorNode::ReadLine(file, bytes, 0);
  FrontDoorNode::ReadLine(file, bytes, sizeof bytes);
  file.Close();
  file.Close();
}

// After the run: the operations of a closed object answer without reading.
void WhenClosed(FrontDoorNode& node) {
  FDNFind find;
  node.FindZones(find);
  node.FindNode(find, 1, 1, 1, 0);
  node.FindSysop(find, "_");
  node.FindNext(find);
  find.SysopName();
  find.ModemFlags();
  char output[81];
  find.TranslatePhone(output);
  find.SetPosition(0xFF000100u, node);
  node.ReadRecord(0x01000001);
}

void LongDirectories(const Directory& dir) {
  const std::string tooLong = dir.nodelist + std::string(kFDNPathSize, 'D') + "/";
  FrontDoorNode node;
  node.SetSystemDir(tooLong.c_str());
  node.SetTask(3);
  node.CompilerBusy();
  node.SetNodelistDir(tooLong.c_str());
  node.Open();
  node.GetError();
}

}  // namespace

namespace {

// Opens node and runs everything on it, then the operations of the closed object.
void RunOn(FrontDoorNode& node, const std::vector<std::string_view>& parts, std::uint16_t flags) {
  const Directory& dir = Dir();
  const std::string_view control = parts[0];
  const std::string frozen = dir.system + "FDNLFREZ.ALL";
  if (node.Open() == 1) {
    const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i].size() : 0; };
    Run run{node,
            fuzz::Capacity(part(1), fdn::kNodelistPageSize),
            fuzz::Capacity(part(2), fdn::kUserlistPageSize),
            {}};
    char lockPath[kFDNPathSize];
    node.HoldsLockFile();
    node.LockCreateError();
    node.LockFilePath(lockPath, sizeof lockPath);
    node.LockFilePath(lockPath, 4);
    run.Everything();
    run.Choosy();
    const std::vector<std::string> texts = fuzz::Lines(parts.size() > 9 ? parts[9] : "");
    if ((flags & kFilesVanish) != 0) {
      for (const char* name : {"NODELIST.FDX", "USERLIST.FDX", "PHONE.FDX", "PHONE.FDA"}) {
        fuzz::RemoveFile(dir.nodelist + name);
      }
    }
    run.Names(texts);
    run.Lookups(texts, control);
    node.CompilerBusy();
    fuzz::RemoveFile(frozen);
    node.CompilerBusy();
  }
  node.Close();
  WhenClosed(node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = fuzz::Split(data, size);
  const std::string_view control = parts[0];
  WriteDirectory(parts);
  const std::uint16_t options =
      static_cast<std::uint16_t>((Byte(control, 0) | Byte(control, 1) << 8) & 0x07FF);
  const std::uint16_t flags = Byte(control, 2);
  const bool lock = (flags & kLock) != 0;
  const auto task = static_cast<std::int16_t>(Byte(control, 3));
  const std::uint16_t period = Byte(control, 4);
  const Directory& dir = Dir();
  const std::string frozen = dir.system + "FDNLFREZ.ALL";
  if ((flags & kFrozen) != 0) fuzz::WriteFile(frozen, "");
  std::uint32_t allocations = 0;
  if (period != 0) {
    fdn::SetAllocationFailure([&](std::size_t) { return ++allocations % period == 0; });
  }
  const auto opts = static_cast<std::uint16_t>(options | FrontDoorNode::Closed |
                                               (lock ? 0 : FrontDoorNode::NoLockFile));
  const char* system = lock ? dir.system.c_str() : "";
  if ((flags & kPlainConstructor) != 0) {
    fuzz::CheckedNode node(dir.nodelist.c_str(), "", task);
    RunOn(node, parts, flags);
  } else if ((flags & kPageCache) != 0) {
    fuzz::CheckedCachedNode node(dir.nodelist.c_str(), system, opts, task);
    node.SetCacheBudget(std::size_t{Byte(control, 5)} * 4096);
    RunOn(node, parts, flags);
    node.SetCacheBudget(fdn::kNodelistPageSize);
  } else {
    fuzz::CheckedNode node(dir.nodelist.c_str(), system, opts, task);
    RunOn(node, parts, flags);
  }
  fdn::SetAllocationFailure(nullptr);
  fuzz::RemoveFile(frozen);
  FileObject(dir.nodelist, parts.size() > 1 ? parts[1] : std::string_view{});
  if ((flags & kLongDirectories) != 0) LongDirectories(dir);
  return 0;
}
