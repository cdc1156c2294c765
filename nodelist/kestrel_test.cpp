// The modern layer: its ranges report what the classic walks and name search report, its owning
// nodelist closes and deletes its lock file on every path, and its values and errors.
#include <kestrel/nodelist/kestrel.h>

#include <gtest/gtest.h>

#include <kestrel/nodelist/cached_node.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <ranges>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support/damaged_index.h"
#include "test_support/files.h"
#include "test_support/open_fixture.h"
#include "test_support/search_fixture.h"
#include "writer/nodelist_writer.h"

namespace {

// Walk promises single-pass reading and no more: these checks ask for input iteration only, so
// code that needs to go over the records twice must call begin() again or copy them out first.
static_assert(std::ranges::input_range<kestrel::Walk>);
static_assert(std::input_iterator<kestrel::Walk::iterator>);

using kestrel_test::Address;
using kestrel_test::Collect;
using kestrel_test::SearchDir;
using Addresses = std::vector<Address>;

// Taking the walk by value lets callers pass a temporary such as modern.Nets(zone) as well as a
// named const walk. The addresses are kept in the order reported, with repeats, so comparing two
// of these lists also compares order and duplicates, not just membership.
Addresses AddressesOf(kestrel::Walk walk) {
  Addresses seen;
  for (const kestrel::Node& node : walk) {
    const kestrel::Address& a = node.address;
    seen.push_back({a.zone, a.net, a.node, a.point});
  }
  return seen;
}

// Opens without a lock file, so it can stand beside a classic object on the same directory and
// needs no system directory. It throws on failure because the fatal ASSERT macros of GoogleTest
// work only in functions that return void; an exception leaving a test body is reported as a
// failure of that test.
kestrel::Nodelist OpenOrFail(const std::string& dir) {
  auto opened = kestrel::Nodelist::Open(dir, "", {.lockFile = false});
  if (!opened) throw std::runtime_error(opened.error().Message());
  // The dereferenced result is an lvalue, so without the move this would ask for a copy of a type
  // that owns open files.
  return std::move(*opened);
}

// --- Ranges against the classic walks --------------------------------------------------------

TEST(ModernRanges, EveryWalkReportsWhatTheClassicWalkReports) {
  // The small fan-out spreads the addresses over more levels, so a walk climbs and descends
  // between pages more often. 32 is the fullest page the format allows (kMaxPageEntries).
  for (const auto& [seed, fanout] : std::vector<std::pair<std::uint32_t, int>>{{1, 4}, {4, 32}}) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " fan-out " + std::to_string(fanout));
    const Addresses all = kestrel_test::RandomAddresses(seed, 3000);
    fdtest::Nodelist list;
    for (const Address& a : all) list.systems.push_back({.address = a});
    list.nodelistFanout = fanout;
    SearchDir dir(list);
    auto classic = dir.Open();
    ASSERT_FALSE(classic->IsClosed());
    kestrel::Nodelist modern = OpenOrFail(dir.dir.path());

    // One find record serves all the classic searches in turn. Each lambda only starts a search,
    // and Collect has gathered its results before the record is used again.
    FDNFind f;
    ASSERT_EQ(AddressesOf(modern.Zones()),
              Collect(*classic, f, [&] { return classic->FindZones(f); }));
    // The sets reduce the drawn addresses to one query per net and one per node. The point is set
    // to 0, so a draw of 2:250/7.3 leads to a query for node 2:250/7 even when the node itself was
    // not drawn.
    std::set<std::pair<std::uint16_t, std::uint16_t>> nets;
    std::set<Address> nodes;
    for (const Address& a : all) {
      nets.insert({a.zone, a.net});
      nodes.insert({a.zone, a.net, a.node, 0});
    }
    // The zones are a fixed list, not taken from the drawn addresses. A zone without systems is a
    // valid query too, and both layers must then agree on it.
    for (std::uint16_t zone : std::vector<std::uint16_t>{1, 2, 3, 4, 5, 8}) {
      ASSERT_EQ(AddressesOf(modern.Nets(zone)),
                Collect(*classic, f, [&] { return classic->FindNets(f, zone); }));
    }
    for (const auto& [zone, net] : nets) {
      ASSERT_EQ(AddressesOf(modern.Nodes(zone, net)),
                Collect(*classic, f, [&] { return classic->FindNodes(f, zone, net); }));
    }
    for (const Address& n : nodes) {
      const kestrel::Address node{n.zone, n.net, n.node, 0};
      // Points without a second argument has to match the classic search that is given 1 as its
      // last argument, and Points(node, 0) the one given 0. Changing the default would change what
      // existing callers see.
      ASSERT_EQ(AddressesOf(modern.Points(node)), Collect(*classic, f, [&] {
                  return classic->FindPoints(f, n.zone, n.net, n.node, 1);
                }));
      ASSERT_EQ(AddressesOf(modern.Points(node, 0)), Collect(*classic, f, [&] {
                  return classic->FindPoints(f, n.zone, n.net, n.node, 0);
                }));
    }
    // Each begin() starts afresh.
    const kestrel::Walk zones = modern.Zones();
    EXPECT_EQ(AddressesOf(zones), AddressesOf(zones));
    // Every walk above ran to its end, and running out of entries must not be left behind as an
    // error in the classic object underneath.
    EXPECT_EQ(modern.classic().GetError(), 0);
  }
}

TEST(ModernRanges, SysopReportsWhatTheClassicNameSearchReports) {
  const std::vector<std::string> names = kestrel_test::RandomNames(6, 2500);
  fdtest::Nodelist list;
  list.userlistFanout = 6;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // 300 systems go into each net, so every name gets an address of its own: index 0 is 1:1/1,
    // index 299 is 1:1/300, index 300 is 1:2/1 and index 2499 is 1:9/100. The address then tells
    // apart systems that share a sysop name.
    list.systems.push_back({.address = {1, static_cast<std::uint16_t>(1 + i / 300),
                                        static_cast<std::uint16_t>(1 + i % 300), 0},
                            .sysop = names[i]});
  }
  SearchDir dir(list);
  // Guards the test data: with a flatter tree, equal names would not be spread across levels and
  // the comparison would prove much less.
  ASSERT_GE(dir.written.userlistDepth, 3);
  auto classic = dir.Open();
  kestrel::Nodelist modern = OpenOrFail(dir.dir.path());

  // Hand-picked partial and odd queries join the real names. What each one should match is not
  // written down here; the classic search supplies the expected list. The set asks a repeated name
  // only once.
  std::set<std::string> queries = {"Jo_", "M,ller", "Maximilian Vand", "Nobody", "J_"};
  for (std::string name : names) {
    // Names are written with an underscore for each space and read back with spaces, so the query
    // needs the spaces. The loop variable is a copy, which leaves the list of names unchanged.
    std::replace(name.begin(), name.end(), '_', ' ');
    queries.insert(name);
  }
  for (const std::string& name : queries) {
    SCOPED_TRACE(name);
    FDNFind f;
    const Addresses expected =
        Collect(*classic, f, [&] { return classic->FindSysop(f, name.c_str()); });
    ASSERT_EQ(AddressesOf(modern.Sysop(name)), expected);
  }
  // The records are the classic accessors' texts.
  int seen = 0;
  // The name holds bytes above 127. They must pass through the query and the record unchanged,
  // with no conversion to another character set.
  for (const kestrel::Node& node : modern.Sysop("J\x84rg M\x81ller")) {
    ++seen;
    FDNFind f;
    // Each record from the walk is looked up again by its address through the classic object, so
    // its texts are checked against an independent read.
    ASSERT_EQ(classic->FindNode(f, node.address.zone, node.address.net, node.address.node, 0), 0);
    EXPECT_EQ(node.sysop, f.SysopName());
    EXPECT_EQ(node.system, f.SystemName());
    EXPECT_EQ(node.sysop, "J\x84rg M\x81ller");
  }
  // An empty walk would skip every check in the loop and still pass. Asking for more than ten also
  // makes sure that a run of equal names is followed to its end, not just to its first entry.
  EXPECT_GT(seen, 10);
}

TEST(ModernRanges, FindGivesTheWholeRecord) {
  fdtest::Nodelist list;
  list.phoneRules = {{"DOM", "0", 2}, {"INTL", "00", 9}};
  // The same texts are stored through two sources, so one set of expectations covers both ways of
  // reading a record. The node number is worked out before push_back adds the entry, which gives
  // 2:250/1 for Raw and 2:250/2 for NodeFda, and leaves 2:250/3 unlisted.
  for (fdtest::Source source : {fdtest::Source::Raw, fdtest::Source::NodeFda}) {
    list.systems.push_back(
        {.address = {2, 250, static_cast<std::uint16_t>(list.systems.size() + 1), 0},
         .source = source,
         .systemName = "Lantern_Point",
         .location = "Harwick",
         .sysop = "Greta_Ostrand",
         .phone = "49-40-555-0101",
         .speed = 9600,
         .flags = "CM,XA",
         .modemFlags = 0,
         .speedCode = 5});
  }
  SearchDir dir(list);
  kestrel::Nodelist modern = OpenOrFail(dir.dir.path());
  const kestrel::Result<std::optional<kestrel::Node>> found = modern.Find({2, 250, 1, 0});
  ASSERT_TRUE(found) << found.error().Message();
  const std::optional<kestrel::Node>& node = *found;
  ASSERT_TRUE(node.has_value());
  EXPECT_EQ(node->address, (kestrel::Address{2, 250, 1, 0}));
  EXPECT_EQ(node->system, "Lantern Point");
  EXPECT_EQ(node->location, "Harwick");
  EXPECT_EQ(node->sysop, "Greta Ostrand");
  EXPECT_EQ(node->phone, "49-40-555-0101");
  EXPECT_EQ(node->speed, 9600);
  EXPECT_EQ(node->flags, "CM,XA");
  const kestrel::Result<kestrel::Dialling> dialling = modern.Dial(*node);
  ASSERT_TRUE(dialling) << dialling.error().Message();
  // The DOM rule applies because the number begins with the list's own country code: "49-" is
  // taken off and "0" put in front, so 49-40-555-0101 becomes 040-555-0101 at cost 2.
  EXPECT_EQ(dialling->dialable, "040-555-0101");
  EXPECT_EQ(dialling->cost, 2);
  EXPECT_FALSE(dialling->noCountryCode);
  const auto fromFda = modern.Find({2, 250, 2, 0});
  ASSERT_TRUE(fromFda && fromFda->has_value());
  EXPECT_EQ((*fromFda)->sysop, "Greta Ostrand");
  // An address that is not listed is a success with an empty optional, not an error. Callers have
  // to test both levels: the Result for a failed read, the optional for a missing system.
  const auto none = modern.Find({2, 250, 3, 0});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  // Dial also takes a bare number, with no record behind it. This one has a foreign country code,
  // so the INTL rule puts "00" in front of the whole number and sets cost 9.
  const kestrel::Result<kestrel::Dialling> abroad = modern.Dial("1-212-555");
  ASSERT_TRUE(abroad);
  EXPECT_EQ(abroad->dialable, "001-212-555");
  EXPECT_EQ(abroad->cost, 9);
  // Refused are the names of the two rules, which are not phone numbers, and a text of 41
  // characters, one more than the 40 a phone field holds. The error code is 0 in each case, so a
  // caller must test the Result and not the code.
  for (const char* refused : {"DOM", "INTL", "12345678901234567890123456789012345678901"}) {
    const kestrel::Result<kestrel::Dialling> d = modern.Dial(refused);
    ASSERT_FALSE(d) << refused;
    EXPECT_EQ(d.error().code, 0) << refused;
  }
}

TEST(ModernRanges, WithoutACountryCodeTheCostStandsAndNothingIsDialable) {
  fdtest::Nodelist list = SearchDir::BaseList();
  list.countryCode = 0;
  list.phoneRules = {{"DOM", "0", 2}, {"INTL", "00", 9}};
  SearchDir dir(list);
  kestrel::Nodelist modern = OpenOrFail(dir.dir.path());
  const kestrel::Result<kestrel::Dialling> d = modern.Dial("1-212-555");
  // A missing country code does not make Dial fail. The INTL rule still sets the cost, the
  // dialable text stays empty, and noCountryCode tells this case apart, so a caller must look at
  // it before using the text.
  ASSERT_TRUE(d) << d.error().Message();
  EXPECT_EQ(d->dialable, "");
  EXPECT_EQ(d->cost, 9);
  EXPECT_TRUE(d->noCountryCode);
}

// --- Open options -----------------------------------------------------------------------------

// Files left closed until a call needs them, and index pages kept in the page cache: the same
// answers as a nodelist that holds every file and caches nothing. The options set no other bit.
TEST(ModernOptions, FilesLeftClosedAndCachedPagesGiveTheSameAnswers) {
  fdtest::Nodelist list;
  list.phoneRules = {{"DOM", "0", 2}, {"INTL", "00", 9}};
  // Three entries to a page spread the 60 addresses over several index pages, which gives the page
  // cache something to serve again.
  list.nodelistFanout = 3;
  const fdtest::Source sources[] = {fdtest::Source::Raw, fdtest::Source::NodeFda,
                                    fdtest::Source::NetPvt};
  for (std::uint16_t node = 1; node <= 30; ++node) {
    // The remainder picks the source: node 1 is NodeFda, node 2 NetPvt, node 3 Raw. With the
    // PointPvt points below, records come from all four kinds of source. Even numbers give Greta
    // 15 nodes for the name search further down.
    list.systems.push_back({.address = {2, 250, node, 0},
                            .source = sources[node % 3],
                            .sysop = node % 2 == 0 ? "Greta_Ostrand" : "Hans_Holm",
                            .phone = "49-40-555-" + std::to_string(node)});
    list.systems.push_back(
        {.address = {2, 250, node, 1}, .source = fdtest::Source::PointPvt, .sysop = "Alpha_Beta"});
  }
  SearchDir dir(list);
  kestrel::Nodelist plain = OpenOrFail(dir.dir.path());
  const std::uint16_t everyBit = 0xFFFF;  // the lock-file and state bits among them are ignored
  const std::string system = dir.dir.path() + "/";
  auto opened = kestrel::Nodelist::Open(dir.dir.path(), system,
                                        {.onDemand = everyBit, .pageCacheBytes = 1u << 20});
  ASSERT_TRUE(opened) << opened.error().Message();
  kestrel::Nodelist& lean = *opened;
  FrontDoorNode& classic = lean.classic();
  // The lockFile option is left at its default, so the lock file must be there even though every
  // bit is set in onDemand.
  EXPECT_TRUE(classic.HoldsLockFile());
  // This has to come before the first lookup, since a lookup may open any of these files.
  for (const FDNFile* file : {&classic.nodelistIdx, &classic.userlistIdx, &classic.phoneIdx,
                              &classic.phoneData, &classic.dataFiles[0], &classic.dataFiles[1],
                              &classic.dataFiles[2], &classic.dataFiles[3]}) {
    EXPECT_EQ(file->isOpen, 0) << file->path;
  }

  const auto same = [](const kestrel::Node& a, const kestrel::Node& b) {
    return a.address == b.address && a.system == b.system && a.location == b.location &&
           a.sysop == b.sysop && a.phone == b.phone && a.speed == b.speed && a.flags == b.flags;
  };
  // Copies each node out of its walk, so that two complete lists can be compared after the walks
  // have ended.
  const auto walked = [](kestrel::Walk walk) {
    std::vector<kestrel::Node> nodes;
    for (const kestrel::Node& node : walk) nodes.push_back(node);
    return nodes;
  };
  // Runs to 31, one past the last node written, so that an address missing from the list is
  // compared as well.
  for (std::uint16_t node = 1; node <= 31; ++node) {
    for (const std::uint16_t point : {std::uint16_t{0}, std::uint16_t{1}}) {
      const auto want = plain.Find({2, 250, node, point});
      const auto got = lean.Find({2, 250, node, point});
      ASSERT_TRUE(want && got);
      ASSERT_EQ(want->has_value(), got->has_value()) << node << "." << point;
      if (!want->has_value()) continue;
      EXPECT_TRUE(same(**want, **got)) << node << "." << point;
      const auto dialWant = plain.Dial(**want);
      const auto dialGot = lean.Dial(**got);
      // Dialling may be refused for some of these systems; what counts is that both nodelists
      // accept or refuse the same ones.
      ASSERT_EQ(dialWant.has_value(), dialGot.has_value()) << node;
      if (dialWant) {
        EXPECT_EQ(dialWant->dialable, dialGot->dialable) << node;
        EXPECT_EQ(dialWant->cost, dialGot->cost) << node;
      }
    }
  }
  // All six walks are finished before the first comparison. The lower-case query has to find
  // "Greta Ostrand", so the name search may not depend on letter case.
  for (const auto& [want, got] :
       {std::pair{walked(plain.Nodes(2, 250)), walked(lean.Nodes(2, 250))},
        std::pair{walked(plain.Points({2, 250, 7, 0})), walked(lean.Points({2, 250, 7, 0}))},
        std::pair{walked(plain.Sysop("greta ostrand")), walked(lean.Sysop("greta ostrand"))}}) {
    ASSERT_EQ(want.size(), got.size());
    // Two empty lists would be equal and prove nothing.
    EXPECT_FALSE(want.empty());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same(want[i], got[i])) << i;
  }
  // The cache counters belong to FDNCachedNode, while classic() returns its base type. The cast
  // has to succeed for the plain nodelist too, so a zero budget means an empty cache and not
  // another class.
  const auto* cached = dynamic_cast<const FDNCachedNode*>(&classic);
  ASSERT_NE(cached, nullptr);
  // Without at least one hit, the equal answers above would say nothing about pages served from
  // the cache.
  EXPECT_GT(cached->CacheCounts().hits, 0u);
  const auto* uncached = dynamic_cast<const FDNCachedNode*>(&plain.classic());
  ASSERT_NE(uncached, nullptr);
  EXPECT_EQ(uncached->CachedPages(), 0u) << "no budget, no pages kept";
}

// --- Failures -------------------------------------------------------------------------------

TEST(ModernFailures, AnOpenThatFailsGivesTheCodeTheMeaningAndTheFile) {
  kestrel_test::NodelistDirs dirs;
  dirs.Remove("NODELIST.FDX");
  const auto opened = kestrel::Nodelist::Open(dirs.nodelist(), dirs.system());
  ASSERT_FALSE(opened);
  const kestrel::Error& e = opened.error();
  // The error keeps the classic code, its text, the file and the errno value apart, so a caller
  // can act on any of them. Message() joins them for display and includes the system's own
  // wording.
  EXPECT_EQ(e.code, FrontDoorNode::NodelistIdxOpenFailed);
  EXPECT_EQ(e.meaning, FrontDoorNode::ErrorMeaning(FrontDoorNode::NodelistIdxOpenFailed));
  EXPECT_NE(e.file.find("NODELIST.FDX"), std::string::npos);
  EXPECT_EQ(e.systemError, ENOENT);
  EXPECT_NE(e.Message().find("No such file or directory"), std::string::npos) << e.Message();
  EXPECT_TRUE(dirs.SystemFiles().empty()) << "the lock file of the failed open is deleted";
}

TEST(ModernFailures, OpenSetupReadsTheDirectoriesFromSetupFd) {
  kestrel_test::NodelistDirs dirs;
  const kestrel_test::TempDir setupDir;
  const std::string setup = setupDir / "SETUP.FD";
  // One of the two system-side directories is left empty in the setup. The lock file must still
  // land in the directory that was given, which the listing below checks.
  fdtest::WriteFile(setup, fdtest::EncodeSetup("", dirs.system() + "/", dirs.nodelist() + "/"));
  {
    auto opened = kestrel::Nodelist::OpenSetup(setup, {.task = 3});
    ASSERT_TRUE(opened) << opened.error().Message();
    // Task 3 shows in the suffix of the lock file, which is ".3" and not ".BSY".
    EXPECT_EQ(dirs.SystemFiles(), std::vector<std::string>{"FDNODE0.3"});
    const auto found = opened->Find({2, 280, 1, 0});
    EXPECT_TRUE(found && found->has_value());
  }
  EXPECT_TRUE(dirs.SystemFiles().empty());

  // The last argument cuts the file to 100 bytes. The reader wants the full block of kSetupSize
  // bytes, so this must be reported as too short and not read as empty paths.
  fdtest::WriteFile(setup, fdtest::EncodeSetup("", "", dirs.nodelist(), 100));
  const auto shortSetup = kestrel::Nodelist::OpenSetup(setup);
  ASSERT_FALSE(shortSetup);
  // The trouble lies in SETUP.FD and not in the nodelist, so the classic code stays 0 and the
  // setup field says what went wrong.
  EXPECT_EQ(shortSetup.error().code, 0);
  EXPECT_EQ(shortSetup.error().meaning, setup + " is too short: 100 of 14699 bytes");
  EXPECT_EQ(shortSetup.error().setup, kestrel::SetupProblem::TooShort);
  EXPECT_EQ(shortSetup.error().file, setup);
  const auto missing = kestrel::Nodelist::OpenSetup(setupDir / "NOSUCH.FD");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().systemError, ENOENT);
}

// SETUP.FD found as the programs find it, through a drive letter, with its macros' variables:
// everything comes from the options, nothing from the process environment.
TEST(ModernFailures, ReadSetupTakesTheDriveMapAndVariablesFromTheOptions) {
  // Drive Q, which no temporary directory of the system lies on (Windows has them on C:).
  kestrel_test::NodelistDirs dirs;
  const kestrel_test::TempDir drive;
  // The host directory is in lower case while the names below ask for FD, so finding it depends on
  // a lookup that ignores letter case.
  std::filesystem::create_directories(drive / "fd");
  // SUFFIX expands to ".", which turns the nodelist path into "<dir>/.", still the same directory.
  // The expanded text can be checked and the nodelist can still be opened.
  fdtest::WriteFile(drive / "fd/SETUP.FD",
                    fdtest::EncodeSetup("Q:\\FD\\", "", dirs.nodelist() + "/$[SUFFIX]"));
  // A drive variable in the process environment could make the lookups succeed for the wrong
  // reason, so the test insists that there is none.
  ASSERT_EQ(std::getenv("KESTREL_DRIVE_Q"), nullptr);
  kestrel::OpenOptions options;
  options.drives = kestrel::DriveMap{};
  (*options.drives)['Q' - 'A'] = drive.path();
  // Behaves like getenv: null for a name that is not set. The text returned is a literal, so the
  // pointer stays valid after the call.
  options.environment = [](const char* name) -> const char* {
    return std::string(name) == "SUFFIX" ? "." : nullptr;
  };
  options.lockFile = false;
  // With an empty setup name, the directory is used and SETUP.FD appended, with a backslash in
  // between only if the directory does not already end in a separator. A setup name that is given
  // is used as it stands.
  struct Case {
    kestrel::SetupSource source;
    std::string file;  // the SETUP.FD name read
  } cases[] = {
      {{"", "Q:\\FD"}, "Q:\\FD\\SETUP.FD"},
      {{"", "Q:/FD/"}, "Q:/FD/SETUP.FD"},
      {{"q:\\fd\\setup.fd", std::nullopt}, "q:\\fd\\setup.fd"},
  };
  for (const Case& c : cases) {
    const auto setup = kestrel::Nodelist::ReadSetup(c.source, options);
    ASSERT_TRUE(setup) << c.file << ": " << setup.error().Message();
    // The reported name keeps the caller's spelling with its drive letter; it is not the host path
    // that was opened.
    EXPECT_EQ(setup->file, c.file);
    // Only one of the two directories was written to the setup, and both come out with that value.
    EXPECT_EQ(setup->system, "Q:\\FD\\");
    EXPECT_EQ(setup->semaphore, "Q:\\FD\\");
    EXPECT_EQ(setup->nodelist, dirs.nodelist() + "/.");
    auto opened = kestrel::Nodelist::OpenSetup(c.source, options);
    ASSERT_TRUE(opened) << opened.error().Message();
  }
  // Without the drive the name leads nowhere.
  options.drives = kestrel::DriveMap{};
  const auto unmapped = kestrel::Nodelist::ReadSetup({"", "Q:\\FD"}, options);
  ASSERT_FALSE(unmapped);
  EXPECT_EQ(unmapped.error().setup, kestrel::SetupProblem::CannotOpen);
  EXPECT_EQ(unmapped.error().file, "Q:\\FD\\SETUP.FD");
  EXPECT_EQ(unmapped.error().systemError, ENOENT);
  // Resets the drive map at platform level, so that no mapping from this test carries over into
  // the next ones.
  platform::SetDriveMap(std::nullopt);
}

// A nodelist of several levels whose every page but the root is damaged (count 0): the root is
// resident, so the open succeeds, and the first step below it fails.
std::string DamagedBelowTheRoot(const kestrel_test::TempDir& dir) {
  std::vector<Address> all;
  for (std::uint16_t node = 1; node <= 200; ++node) all.push_back({2, 250, node, 0});
  fdtest::Nodelist list;
  for (const Address& a : all) list.systems.push_back({.address = a});
  // With so small a fan-out, 200 addresses cannot fit in the root page, so there are lower pages
  // to damage.
  list.nodelistFanout = 4;
  // The path returned lies inside the caller's temporary directory, which must outlive any
  // nodelist opened from it.
  const std::string nl = dir / "nl";
  fdtest::WriteNodelist(nl, list);
  kestrel_test::EmptyAllButTheRootPage(nl + "/NODELIST.FDX");
  return nl;
}

TEST(ModernFailures, ADamagedIndexThrowsAFailureWithTheIndexError) {
  const kestrel_test::TempDir dir;
  kestrel::Nodelist modern = OpenOrFail(DamagedBelowTheRoot(dir));
  try {
    // A range-based loop has no place for a returned error, so a failed step has to throw. Leaving
    // the loop quietly would look like the end of the net.
    for (const kestrel::Node& node : modern.Nodes(2, 250)) (void)node;
    FAIL() << "the walk ended without a failure";
  } catch (const kestrel::Failure& failure) {
    // The code is the one for an index page without entries, matching the count of 0 that the
    // damage left.
    EXPECT_EQ(failure.error().code, FrontDoorNode::NodelistIdxEmpty);
    EXPECT_NE(failure.error().file.find("NODELIST.FDX"), std::string::npos);
  }
}

// --- The owning type closes and deletes its lock file on every path ----------------------------

TEST(ModernOwnership, ClosedAndUnlockedOnEveryPath) {
  kestrel_test::NodelistDirs dirs;
  // Counted before anything is opened, since every later check compares with this number; a single
  // file left open would make it differ.
  const long descriptors = kestrel_test::OpenDescriptors();
  const std::vector<std::string> held = {"FDNODE0.BSY"};
  // Besides opening, this confirms that the lock file and the descriptors are really held.
  // Otherwise the check after each path could pass without anything having been released.
  auto open = [&] {
    auto opened = kestrel::Nodelist::Open(dirs.nodelist(), dirs.system());
    if (!opened) throw std::runtime_error(opened.error().Message());
    EXPECT_EQ(dirs.SystemFiles(), held);
    EXPECT_GT(kestrel_test::OpenDescriptors(), descriptors);
    return std::move(*opened);
  };
  auto closed = [&](const char* path) {
    EXPECT_TRUE(dirs.SystemFiles().empty()) << path;
    EXPECT_EQ(kestrel_test::OpenDescriptors(), descriptors) << path;
  };

  { kestrel::Nodelist nl = open(); }
  closed("end of scope");

  EXPECT_THROW(
      {
        kestrel::Nodelist nl = open();
        for (const kestrel::Node& node : nl.Points({2, 280, 1, 0})) {
          // The exception is thrown while the walk is still in progress, so unwinding has to end
          // the walk and then close the nodelist. If the node had no points, nothing would be
          // thrown and the test would fail.
          throw std::logic_error("caller's exception from " + node.address.ToString());
        }
      },
      std::logic_error);
  closed("exception in a loop body");

  {
    kestrel::Nodelist first = open();
    // Both objects are destroyed at the end of the block. The one moved from must let go of its
    // claim, or the files would be closed and the lock file deleted twice.
    kestrel::Nodelist moved = std::move(first);
    EXPECT_EQ(dirs.SystemFiles(), held) << "a move keeps the one open nodelist";
    const auto found = moved.Find({2, 280, 1, 0});
    EXPECT_TRUE(found && found->has_value());
  }
  closed("moved");

  {
    kestrel::Nodelist target = open();
    // The new nodelist has no lock file of its own, so an empty system directory afterwards can
    // only mean that the assignment removed the old one.
    target = OpenOrFail(dirs.nodelist());  // the first one is closed by the assignment
    EXPECT_TRUE(dirs.SystemFiles().empty());
  }
  closed("move-assigned");

  const kestrel_test::TempDir damaged;
  const std::string nl = DamagedBelowTheRoot(damaged);
  EXPECT_THROW(
      {
        auto opened = kestrel::Nodelist::Open(nl, dirs.system());
        ASSERT_TRUE(opened);
        EXPECT_EQ(dirs.SystemFiles(), held);
        for (const kestrel::Node& node : opened->Nodes(2, 250)) (void)node;
      },
      kestrel::Failure);
  closed("failure inside a walk");

  {
    // A system directory is given here, so it is the option alone that keeps the lock file from
    // being made.
    auto noLock = kestrel::Nodelist::Open(dirs.nodelist(), dirs.system(), {.lockFile = false});
    ASSERT_TRUE(noLock);
    EXPECT_TRUE(dirs.SystemFiles().empty());
  }
}

// --- Addresses ---------------------------------------------------------------------------------

TEST(ModernAddress, ParsesAndPrints) {
  using kestrel::AddressForm;
  struct Case {
    const char* text;
    AddressForm form;
    kestrel::Address address;
  };
  // Parts that the form does not ask for come out as 0. Leading zeros do not mean octal, so "007"
  // is zone 7. Full takes an address with or without a point, and each number may go up to 65535.
  const Case good[] = {
      {"2:250/101.7", AddressForm::Full, {2, 250, 101, 7}},
      {"2:250/101", AddressForm::Full, {2, 250, 101, 0}},
      {"65535:0/65535.65535", AddressForm::Full, {65535, 0, 65535, 65535}},
      {"2:250/101", AddressForm::Node, {2, 250, 101, 0}},
      {"2:250", AddressForm::Net, {2, 250, 0, 0}},
      {"007", AddressForm::Zone, {7, 0, 0, 0}},
  };
  for (const Case& c : good) {
    const auto parsed = kestrel::Address::Parse(c.text, c.form);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().Message();
    EXPECT_EQ(*parsed, c.address) << c.text;
  }
  // The point is printed even when it is 0, so "2:250/101" does not come back as the text it was
  // parsed from.
  EXPECT_EQ((kestrel::Address{2, 250, 101, 0}).ToString(), "2:250/101.0");

  struct Bad {
    const char* text;
    AddressForm form;
    const char* says;
  };
  // The text must match the form exactly, with nothing left over. The space and the plus sign,
  // which strtol would accept, are refused. 65536 is one past the range, and the much longer
  // number must be quoted in full, not wrapped round to a small value.
  const Bad bad[] = {
      {"", AddressForm::Full, "'' is not zone:net/node or zone:net/node.point"},
      {"2:250", AddressForm::Full, "'2:250' is not zone:net/node or zone:net/node.point"},
      {"2:250/101.1", AddressForm::Node, "'2:250/101.1' is not zone:net/node"},
      {"2:250/", AddressForm::Node, "'2:250/' is not zone:net/node"},
      {"2/250", AddressForm::Net, "'2/250' is not zone:net"},
      {" 2", AddressForm::Zone, "' 2' is not a zone number"},
      {"+2", AddressForm::Zone, "'+2' is not a zone number"},
      {"2:250/101.1.1", AddressForm::Full, "is not zone:net/node or zone:net/node.point"},
      {"2:65536/1", AddressForm::Full,
       "net number 65536 in '2:65536/1' is out of range (0 to 65535)"},
      {"2:1/1.99999999999999999999", AddressForm::Full, "point number 99999999999999999999"},
  };
  for (const Bad& b : bad) {
    const auto parsed = kestrel::Address::Parse(b.text, b.form);
    ASSERT_FALSE(parsed) << b.text;
    // Only part of the message has to match, so an entry may give just the piece that matters.
    EXPECT_NE(parsed.error().meaning.find(b.says), std::string::npos) << parsed.error().meaning;
  }
}

}  // namespace
