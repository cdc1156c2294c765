// Fixtures of the search tests and the search benchmark: a nodelist directory made by the
// project's writer, optionally with NODELIST.FDX or USERLIST.FDX replaced by explicitly drawn
// pages, opened by a nodelist object that counts the index pages it fetches beyond the resident
// roots.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nodelist/bytes.h"
#include "nodelist/layout.h"
#include <kestrel/nodelist/nodelist.h>
#include "test_support/files.h"
#include "test_support/random_lists.h"
#include "writer/nodelist_writer.h"

namespace kestrel_test {

using fdtest::Address;
using NodePage = fdtest::Page<fdtest::NodeEntry>;
using UserPage = fdtest::Page<fdtest::UserEntry>;

// A reference that names the address it was made for, so a test can tell entries apart.
inline std::uint32_t RefFor(const Address& a) {
  return fdn::MakeRef(fdn::kRefKindNodeFda,
                      static_cast<std::uint32_t>(a.net * 4096u + a.node * 64u + a.point + 1u));
}

// An entry of an explicit NODELIST.FDX page.
inline fdtest::NodeEntry N(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                           std::uint16_t point = 0, std::uint32_t rightChild = 0) {
  fdtest::NodeEntry entry;
  entry.address = {zone, net, node, point};
  entry.recordRef = RefFor(entry.address);
  entry.rightChild = rightChild;
  return entry;
}

// An entry of an explicit USERLIST.FDX page; the reference tells the entries apart.
inline fdtest::UserEntry U(const std::string& name, std::uint32_t ref,
                           std::uint32_t rightChild = 0) {
  fdtest::UserEntry entry;
  entry.nameKey = fdtest::MakeNameKey(name);
  entry.recordRef = ref;
  entry.address = {1, 1, static_cast<std::uint16_t>(ref), 0};
  entry.rightChild = rightChild;
  return entry;
}

// A nodelist object that counts the page fetches its lookup hooks see (every fetch of a page
// other than a resident root) and answers none of them itself.
class CountingNode : public FrontDoorNode {
 public:
  CountingNode(const char* dir, std::uint16_t opts) : FrontDoorNode(dir, "", opts, 0) {}
  int LookupNodelistPage(std::uint8_t*, std::uint32_t) override {
    ++nodelistFetches;
    return 0;
  }
  int LookupUserlistPage(std::uint8_t*, std::uint32_t) override {
    ++userlistFetches;
    return 0;
  }
  long nodelistFetches = 0;
  long userlistFetches = 0;
};

// A nodelist directory in a fresh temporary directory.
class SearchDir {
 public:
  explicit SearchDir(const fdtest::Nodelist& list = BaseList()) {
    written = fdtest::WriteNodelist(dir.path(), list);
  }

  // A few systems, enough for a directory that opens.
  static fdtest::Nodelist BaseList() {
    fdtest::Nodelist list;
    list.systems = {{.address = {1, 1, 0, 0}}, {.address = {1, 1, 1, 0}}};
    return list;
  }

  // Replaces NODELIST.FDX by explicit pages (page n is pages[n - 1]).
  void SetNodelistPages(const std::vector<NodePage>& pages, std::uint32_t root = 1) const {
    fdtest::NodelistIndex index;
    index.rootPage = root;
    index.pages = pages;
    fdtest::WriteFile(dir / "NODELIST.FDX", fdtest::Encode(index));
  }

  void SetUserlistPages(const std::vector<UserPage>& pages, std::uint32_t root = 1) const {
    fdtest::UserlistIndex index;
    index.rootPage = root;
    index.pages = pages;
    fdtest::WriteFile(dir / "USERLIST.FDX", fdtest::Encode(index));
  }

  // A nodelist object on this directory, opened (check IsClosed), without a lock file.
  std::unique_ptr<CountingNode> Open(std::uint16_t opts = 0) const {
    auto node = std::make_unique<CountingNode>(
        dir.path().c_str(),
        static_cast<std::uint16_t>(opts | FrontDoorNode::NoLockFile | FrontDoorNode::Closed));
    node->Open();
    return node;
  }

  kestrel_test::TempDir dir;
  fdtest::WrittenNodelist written;
};

inline Address AddressOf(const FDNFind& find) {
  return {find.zone, find.net, find.node, find.point};
}

// Every address a walk reports: the first Find's result, then FindNext until it answers 1. The
// limit stops a walk that would not end (the test then fails on the count).
template <class Start>
std::vector<Address> Collect(FrontDoorNode& node, FDNFind& find, Start start, int limit = 100000) {
  std::vector<Address> seen;
  if (start() != 0) return seen;
  seen.push_back(AddressOf(find));
  while (static_cast<int>(seen.size()) < limit && node.FindNext(find) == 0) {
    seen.push_back(AddressOf(find));
  }
  return seen;
}

// --- Seeded random nodelists of the walk and name search tests ------------------------------


}  // namespace kestrel_test
