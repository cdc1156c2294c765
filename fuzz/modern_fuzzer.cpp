// The modern layer (nodelist/kestrel.h) on a whole nodelist directory from one input: the open
// (from the directories or from a SETUP.FD), every walk as a range, the lookups of the addresses
// walked, the sysop searches and the dialling, with the library's allocations failing as the
// input says and the files removed, cut short or grown after the open.
//
// Input: control bytes, then the files of the directory (fuzz/fuzz_support.h gives their order),
// then a last part of texts (addresses, names and numbers, one a line). Control bytes: flags; the
// files the changes after the open touch (bit i: file i); an allocation period (fuzz::
// FailingAllocations; 0: none) and a byte whose bit 0 fails only that one allocation; the task
// number. Flags: bit 0 takes a task lock file; bit 1 opens through a SETUP.FD; bit 2 removes the
// chosen files after the open; bit 3 cuts them to half their size; bit 4 appends a page of zeros
// to them.
//
// Findings: an error code outside 0 to 31 or without a message; a walk past the entries of its
// index or not in address order; a walk that gives other nodes when it is run again on files that
// did not change; a lookup that answers with another address; a dialling without a cost and
// without a problem; an address that does not parse back from its text.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include <kestrel/nodelist/kestrel.h>
#include "nodelist/layout.h"
#include "writer/nodelist_writer.h"

namespace {

constexpr std::size_t kMaxWalked = 4;  // zones, nets of a zone, nodes of a net walked further
constexpr std::size_t kMaxNamed = 6;   // sysop names and phone numbers taken from walks

enum Flag : std::uint8_t {
  kLock = 1,
  kSetup = 2,
  kRemove = 4,
  kCut = 8,
  kGrow = 16,
};

std::uint8_t Byte(std::string_view part, std::size_t i) {
  return i < part.size() ? static_cast<std::uint8_t>(part[i]) : 0;
}

void CheckError(const kestrel::Error& error) {
  if (error.code < 0 || error.code > 31) fuzz::Finding("an error code outside 0 to 31", error.code);
  if (error.Message().empty()) fuzz::Finding("an error without a message", error.code);
}

struct Run {
  kestrel::Nodelist& nodelist;
  std::uint32_t nodelistEntries;
  std::uint32_t userlistEntries;
  bool steady;  // the files and the allocations stay as they were at the open
  std::vector<std::string> sysops;
  std::vector<std::string> phones;

  // The addresses of a walk, each checked; a Failure ends it (and is checked).
  std::vector<kestrel::Address> Take(const kestrel::Walk& walk, std::uint32_t limit, bool ordered) {
    std::vector<kestrel::Address> seen;
    try {
      for (const kestrel::Node& node : walk) {
        if (seen.size() >= limit) fuzz::Finding("walk past the entries of its input", limit);
        if (ordered && !seen.empty() && !(seen.back() < node.address)) {
          fuzz::Finding("address walk not moving forward");
        }
        seen.push_back(node.address);
        Look(node);
      }
    } catch (const kestrel::Failure& failure) {
      CheckError(failure.error());
    }
    return seen;
  }

  // Takes the walk, and when nothing changes under it, again: each begin() starts afresh.
  std::vector<kestrel::Address> Walked(const kestrel::Walk& walk, bool ordered = true,
                                       bool names = false) {
    const std::uint32_t limit = names ? userlistEntries : nodelistEntries;
    std::vector<kestrel::Address> first = Take(walk, limit, ordered);
    if (steady && Take(walk, limit, ordered) != first) fuzz::Finding("a walk run again differs");
    return first;
  }

  void Look(const kestrel::Node& node) {
    if (sysops.size() < kMaxNamed && !node.sysop.empty()) sysops.push_back(node.sysop);
    if (phones.size() < kMaxNamed && !node.phone.empty()) phones.push_back(node.phone);
    CheckDialling(nodelist.Dial(node));
    CheckAddress(node.address);
    if (node.status < FrontDoorNode::UnknownStatus || node.status > FrontDoorNode::DownStatus) {
      fuzz::Finding("a status outside the statuses");
    }
    if (node.hub && (node.hub->zone != node.address.zone || node.hub->net != node.address.net)) {
      fuzz::Finding("a hub outside the node's net");
    }
  }

  static void CheckDialling(const kestrel::Result<kestrel::Dialling>& dialling) {
    if (!dialling) {
      CheckError(dialling.error());
      return;
    }
    if (dialling->dialable.size() > 80) fuzz::Finding("a dialable number past 80 characters");
  }

  static void CheckAddress(const kestrel::Address& address) {
    const auto parsed = kestrel::Address::Parse(address.ToString());
    if (!parsed || *parsed != address) fuzz::Finding("an address that does not parse back");
  }

  void Find(const kestrel::Address& address) {
    const kestrel::Result<std::optional<kestrel::Node>> found = nodelist.Find(address);
    if (!found) {
      CheckError(found.error());
      return;
    }
    if (*found && (*found)->address != address) fuzz::Finding("a lookup gives another address");
  }

  void Tree() {
    std::vector<kestrel::Address> zones = Walked(nodelist.Zones());
    zones.resize(std::min(zones.size(), kMaxWalked));
    for (const kestrel::Address& zone : zones) {
      Find(zone);
      std::vector<kestrel::Address> nets = Walked(nodelist.Nets(zone.zone));
      nets.resize(std::min(nets.size(), kMaxWalked));
      for (const kestrel::Address& net : nets) {
        std::vector<kestrel::Address> nodes = Walked(nodelist.Nodes(net.zone, net.net));
        nodes.resize(std::min(nodes.size(), kMaxWalked));
        for (const kestrel::Address& node : nodes) {
          Find(node);
          for (const kestrel::Address& point : Walked(nodelist.Points(node, 0))) Find(point);
          Walked(nodelist.Points(node));
        }
      }
    }
    Walked(nodelist.Nets(1));
    Walked(nodelist.Nodes(1, 1));
    Walked(nodelist.Points({1, 1, 1, 0}));
  }

  void Texts(const std::vector<std::string>& texts) {
    std::vector<std::string> names = sysops;
    names.insert(names.end(), texts.begin(), texts.end());
    for (const char* pattern : {"_", ",", ""}) names.emplace_back(pattern);
    for (const std::string& name : names) Walked(nodelist.Sysop(name), false, true);
    std::vector<std::string> numbers = phones;
    numbers.insert(numbers.end(), texts.begin(), texts.end());
    for (const char* number : {"DOM", "INTL", "-Unpublished-", ""}) numbers.emplace_back(number);
    for (const std::string& number : numbers) CheckDialling(nodelist.Dial(number));
    for (const std::string& text : texts) {
      for (const kestrel::AddressForm form :
           {kestrel::AddressForm::Zone, kestrel::AddressForm::Net, kestrel::AddressForm::Node,
            kestrel::AddressForm::Full}) {
        const auto parsed = kestrel::Address::Parse(text, form);
        if (!parsed) {
          if (parsed.error().meaning.empty()) fuzz::Finding("an address refused without a reason");
          continue;
        }
        CheckAddress(*parsed);
        if (form == kestrel::AddressForm::Full) Find(*parsed);
      }
    }
  }
};

// The changes to the files after the open.
void Change(const fuzz::NodelistFiles& files, std::uint8_t flags, std::uint8_t chosen) {
  for (std::size_t i = 0; i < fuzz::kNodelistFiles; ++i) {
    const std::string& path = files.Path(i);
    if (path.empty() || (chosen & (1u << i)) == 0) continue;
    std::error_code ignored;
    if ((flags & kCut) != 0) std::filesystem::resize_file(path, files.Size(i) / 2, ignored);
    if ((flags & kGrow) != 0) {
      const std::uintmax_t size = std::filesystem::file_size(path, ignored);
      if (!ignored) std::filesystem::resize_file(path, size + fdn::kUserlistPageSize, ignored);
    }
    if ((flags & kRemove) != 0) fuzz::RemoveFile(path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::NodelistFiles files(fuzz::ScratchDir() + "modern/");
  static const std::string system = fuzz::ScratchDir() + "modern-system/";
  static const std::string setupFile = fuzz::ScratchDir() + "modern-setup/SETUP.FD";
  static const bool made = [] {
    std::filesystem::create_directories(system);
    std::filesystem::create_directories(std::filesystem::path(setupFile).parent_path());
    const std::vector<std::uint8_t> setup =
        fdtest::EncodeSetup(system, system, fuzz::ScratchDir() + "modern/");
    fuzz::WriteFile(setupFile, {reinterpret_cast<const char*>(setup.data()), setup.size()});
    return true;
  }();
  (void)made;
  const std::vector<std::string_view> parts = fuzz::Split(data, size);
  const std::string_view control = parts[0];
  files.Write(parts, 1);
  const std::uint8_t flags = Byte(control, 0);
  const std::uint8_t chosen = Byte(control, 1);
  const std::vector<std::string> texts =
      fuzz::Lines(parts.size() > 1 + fuzz::kNodelistFiles ? parts[1 + fuzz::kNodelistFiles] : "");

  kestrel::OpenOptions options;
  options.lockFile = (flags & kLock) != 0;
  options.task = static_cast<std::int16_t>(Byte(control, 4));
  fuzz::FailingAllocations failing(Byte(control, 2), (Byte(control, 3) & 1) != 0);
  auto opened = (flags & kSetup) != 0 ? kestrel::Nodelist::OpenSetup(setupFile, options)
                                      : kestrel::Nodelist::Open(files.dir(), system, options);
  if (!opened) {
    CheckError(opened.error());
    return 0;
  }
  // The object moved, as a caller would keep it.
  kestrel::Nodelist nodelist = std::move(*opened);
  const bool changes = (flags & (kRemove | kCut | kGrow)) != 0 && (chosen & 0xFF) != 0;
  if (changes) Change(files, flags, chosen);
  // The library takes a search's step bound from the index's size when it first asks after the
  // open, which may be after a change: the larger size bounds the walks.
  const auto largest = [&](std::size_t i) {
    std::error_code missing;
    const std::uintmax_t now =
        files.Path(i).empty() ? 0 : std::filesystem::file_size(files.Path(i), missing);
    return std::max<std::size_t>(files.Size(i), missing ? 0 : static_cast<std::size_t>(now));
  };
  Run run{nodelist,
          fuzz::Capacity(largest(0), fdn::kNodelistPageSize),
          fuzz::Capacity(largest(1), fdn::kUserlistPageSize),
          !changes && !failing.active(),
          {},
          {}};
  run.Tree();
  run.Texts(texts);
  return 0;
}
