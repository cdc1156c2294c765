// Index pages served from the input through the lookup hooks: the searches and walks run over
// whatever trees the pages draw, and no page is read from a file. The directory under them is
// made once by the project's writer, so that the records the entries name can be read.
//
// Input: control bytes, then the NODELIST.FDX pages and the USERLIST.FDX pages, each part after
// the marker and cut into pages of 741 and 1061 bytes (the last one padded with zeros). Page n
// is the n-th page of its part; any other page number gets an empty page. Control bytes: the root
// page of each index, then zone, net, node and point (16 bits each) for the walks that start
// there, then a name to look up.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace {

constexpr std::size_t kMaxPages = 64;
constexpr std::size_t kMaxWalked = 4;
constexpr std::size_t kMaxRead = 3;  // matches of one walk whose records are read

// The pages of one index as the input gives them.
struct Pages {
  std::string_view bytes;
  std::uint32_t pageSize = 0;

  std::uint32_t count() const {
    const std::size_t pages = (bytes.size() + pageSize - 1) / pageSize;
    return static_cast<std::uint32_t>(std::min(pages, kMaxPages));
  }

  void Serve(std::uint8_t* buffer, std::uint32_t page) const {
    std::memset(buffer, 0, pageSize);
    if (page == 0 || page > count()) return;
    const std::size_t start = std::size_t{page - 1} * pageSize;
    const std::size_t length = std::min<std::size_t>(pageSize, bytes.size() - start);
    std::memcpy(buffer, bytes.data() + start, length);
  }
};

class HookedNode : public fuzz::CheckedNode {
 public:
  using CheckedNode::CheckedNode;
  int LookupNodelistPage(std::uint8_t* buffer, std::uint32_t page) override {
    nodelist.Serve(buffer, page);
    return 1;
  }
  int LookupUserlistPage(std::uint8_t* buffer, std::uint32_t page) override {
    userlist.Serve(buffer, page);
    return 1;
  }
  void StoreNodelistPage(const std::uint8_t*, std::uint32_t) override {
    fuzz::Finding("a NODELIST.FDX page read from the file");
  }
  void StoreUserlistPage(const std::uint8_t*, std::uint32_t) override {
    fuzz::Finding("a USERLIST.FDX page read from the file");
  }
  Pages nodelist{{}, fdn::kNodelistPageSize};
  Pages userlist{{}, fdn::kUserlistPageSize};
};

struct Setup {
  Setup() {
    fdtest::Nodelist list;
    for (std::uint16_t n = 0; n < 6; ++n) {
      fdtest::System system;
      system.address = {1, 1, n, 0};
      system.source = n % 2 == 0 ? fdtest::Source::Raw : fdtest::Source::NodeFda;
      system.sysop = "Sysop_" + std::to_string(n);
      system.phone = "49-89-" + std::to_string(1000 + n);
      list.systems.push_back(system);
    }
    std::filesystem::create_directories(dir);
    fdtest::WriteNodelist(dir, list);
    node.Open();
    if (node.IsClosed()) fuzz::Finding("the writer's directory does not open");
  }
  std::string dir = fuzz::ScratchDir() + "pages/";
  HookedNode node{
      dir.c_str(), "",
      static_cast<std::uint16_t>(FrontDoorNode::NoNodelistRoot | FrontDoorNode::NoUserlistRoot |
                                 FrontDoorNode::NoLockFile | FrontDoorNode::Closed),
      0};
};

std::uint16_t Word(std::string_view part, std::size_t i) {
  std::uint8_t bytes[2] = {};
  for (std::size_t k = 0; k < 2; ++k) {
    if (i + k < part.size()) bytes[k] = static_cast<std::uint8_t>(part[i + k]);
  }
  return fdn::GetLE16(bytes);
}

struct Run {
  HookedNode& node;
  fuzz::WalkLimits addresses;

  void Walk(FDNFind& find, const std::function<int()>& start,
            const std::function<void(FDNFind&)>& each = nullptr) {
    std::size_t read = 0;
    fuzz::Walk(node, find, start, addresses, [&](FDNFind& f) {
      if (read++ < kMaxRead) fuzz::ReadMatch(node, f);
      if (each) each(f);
    });
  }

  void Tree() {
    FDNFind find;
    std::vector<std::uint16_t> zones;
    Walk(
        find, [&] { return node.FindZones(find); },
        [&](FDNFind& f) {
          if (zones.size() < kMaxWalked) zones.push_back(f.zone);
        });
    for (std::uint16_t zone : zones) {
      std::vector<std::uint16_t> nets;
      Walk(
          find, [&] { return node.FindNets(find, zone); },
          [&](FDNFind& f) {
            if (nets.size() < kMaxWalked) nets.push_back(f.net);
          });
      for (std::uint16_t net : nets) {
        std::vector<std::uint16_t> nodes;
        Walk(
            find, [&] { return node.FindNodes(find, zone, net); },
            [&](FDNFind& f) {
              if (nodes.size() < kMaxWalked) nodes.push_back(f.node);
            });
        for (std::uint16_t n : nodes) {
          Walk(find, [&] { return node.FindPoints(find, zone, net, n, 1); });
        }
      }
    }
  }

  void From(std::uint16_t zone, std::uint16_t net, std::uint16_t number, std::uint16_t point) {
    FDNFind find;
    Walk(find, [&] { return node.FindZones(find, zone); });
    Walk(find, [&] { return node.FindNets(find, zone, net); });
    Walk(find, [&] { return node.FindNodes(find, zone, net, number); });
    Walk(find, [&] { return node.FindPoints(find, zone, net, number, point); });
    if (node.FindNode(find, zone, net, number, point) == 0) fuzz::ReadMatch(node, find);
  }

  void Names(std::string_view control, std::uint32_t userlistEntries) {
    std::vector<std::string> names = {"_", ",", "Sysop 1"};
    if (control.size() > 10) names.emplace_back(control.substr(10, 40));
    // The names of the first entries of the first two pages, as they are keyed.
    std::uint8_t page[fdn::kUserlistPageSize];
    for (std::uint32_t number = 1; number <= 2; ++number) {
      node.userlist.Serve(page, number);
      for (int i = 0; i < 2; ++i) {
        const std::uint8_t* key = page + fdn::kPageEntries +
                                  static_cast<std::size_t>(i) * fdn::kUserlistEntrySize +
                                  fdn::kUserEntryNameKey;
        names.emplace_back(reinterpret_cast<const char*>(key + 1), fdn::kNameKeyChars);
      }
    }
    for (const std::string& name : names) {
      FDNFind find;
      std::size_t read = 0;
      fuzz::Walk(
          node, find, [&] { return node.FindSysop(find, name.c_str()); }, {userlistEntries, false},
          [&](FDNFind& f) {
            if (read++ < kMaxRead) fuzz::ReadMatch(node, f);
          });
    }
  }
};

// Sets a file to the size of its header and pages, so that the library's bound and the input's
// entries agree once the object is opened again.
void Resize(const std::string& path, std::uint32_t pages, std::uint32_t pageSize) {
  std::filesystem::resize_file(path, std::uintmax_t{pages + 1} * pageSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  HookedNode& node = setup.node;
  const std::vector<std::string_view> parts = fuzz::Split(data, size);
  const std::string_view control = parts[0];
  node.nodelist.bytes = parts.size() > 1 ? parts[1] : std::string_view{};
  node.userlist.bytes = parts.size() > 2 ? parts[2] : std::string_view{};
  const std::uint32_t nodelistPages = node.nodelist.count();
  const std::uint32_t userlistPages = node.userlist.count();
  Resize(setup.dir + "NODELIST.FDX", nodelistPages, fdn::kNodelistPageSize);
  Resize(setup.dir + "USERLIST.FDX", userlistPages, fdn::kUserlistPageSize);
  // Opened again for each input: the searches take their step bounds from the sizes the index
  // files have at the open, so that an object kept open would bound this input's walks by the
  // files of an earlier one.
  node.Close();
  if (node.Open() != 1) fuzz::Finding("the writer's directory does not open again");
  fdn::PutLE32(node.nodelistHeader + fdn::kHeaderRootPage,
               control.size() > 0 ? static_cast<std::uint8_t>(control[0]) : 1);
  fdn::PutLE32(node.userlistHeader + fdn::kHeaderRootPage,
               control.size() > 1 ? static_cast<std::uint8_t>(control[1]) : 1);
  Run run{node, {nodelistPages * 32, true}};
  run.Tree();
  run.From(Word(control, 2), Word(control, 4), Word(control, 6), Word(control, 8));
  run.Names(control, userlistPages * 32);
  node.ClearError();
  return 0;
}
