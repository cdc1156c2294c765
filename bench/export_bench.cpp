// Export benchmark: a generated nodelist (by default 100,000 nodes and 300,000 points) and a
// configuration of 10,000 System lines. It measures
//  - the kestrel binary: wall time and peak resident memory (/usr/bin/time -v of the child);
//  - the same users exported by an awk scan of the text point list, measured the same way, and
//    whether its output equals kestrel's byte for byte;
//  - in process, the index pages read from NODELIST.FDX (through the page lookup hook, so the
//    resident root page is not counted) and the node records read, per point exported.
//
// Usage: export_bench --kestrel PATH [--nodes N] [--points-per-node K] [--systems S] [--keep]
// Needs /usr/bin/time and awk. bench/export_bench.sh builds it and runs it at two sizes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "nodelist/nodelist.h"
#include "testing/nodelist_writer.h"

namespace {

struct Options {
  std::string kestrel;
  std::uint32_t nodes = 100000;
  std::uint16_t pointsPerNode = 3;
  std::uint32_t systems = 10000;
  bool keep = false;
};

struct Measured {
  double seconds = 0;
  long peakKilobytes = 0;
  int status = -1;
};

constexpr std::uint32_t kNodesPerNet = 100;
constexpr std::uint32_t kNetsPerZone = 500;

fdtest::Address NodeAddress(std::uint32_t i) {
  std::uint32_t net = i / kNodesPerNet;
  return {static_cast<std::uint16_t>(1 + net / kNetsPerZone),
          static_cast<std::uint16_t>(100 + net % kNetsPerZone),
          static_cast<std::uint16_t>(i % kNodesPerNet), 0};
}

std::string AddressText(const fdtest::Address& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
}

fdtest::System Generated(const fdtest::Address& address, const std::string& sysop,
                         fdtest::Source source) {
  fdtest::System system;
  system.address = address;
  system.sysop = sysop;
  system.source = source;
  // Short lines keep FDPOINT.PVT within the 24-bit offsets of a record reference.
  system.systemName.assign(1, 'S');
  system.location.assign(1, 'T');
  system.phone.assign(1, '-');
  system.flags.clear();
  return system;
}

std::string Numbered(std::string prefix, std::uint32_t number) {
  prefix += std::to_string(number);
  return prefix;
}

std::string PointSysop(std::uint32_t node, std::uint16_t point) {
  return Numbered(Numbered("Point_", node) + "_", point);
}

// The compiled nodelist in dir/FD, the text point list dir/POINTS.TXT for awk.
void Generate(const Options& options, const std::string& dir) {
  fdtest::Nodelist nodelist;
  std::ofstream points(dir + "/POINTS.TXT", std::ios::binary);
  for (std::uint32_t i = 0; i < options.nodes; ++i) {
    fdtest::Address node = NodeAddress(i);
    nodelist.systems.push_back(
        Generated(node, Numbered("Node_Sysop_", i), fdtest::Source::Raw));
    points << "Boss," << AddressText(node) << "\r\n";
    for (std::uint16_t p = 1; p <= options.pointsPerNode; ++p) {
      fdtest::Address address = node;
      address.point = p;
      nodelist.systems.push_back(Generated(address, PointSysop(i, p), fdtest::Source::PointPvt));
      points << "," << p << ",S,T," << PointSysop(i, p) << ",-,9600\r\n";
    }
  }
  fdtest::WriteNodelist(dir + "/FD", nodelist);
  std::filesystem::create_directories(dir + "/SYS");
  fdtest::WriteFile(dir + "/FD/SETUP.FD",
                    fdtest::EncodeSetup(dir + "/SYS/", "", dir + "/FD/"));
}

// System lines for every (nodes / systems)-th node, in address order.
std::vector<fdtest::Address> Configure(const Options& options, const std::string& dir) {
  std::vector<fdtest::Address> chosen;
  std::ofstream config(dir + "/KESTREL.CFG", std::ios::binary);
  config << "Outbound USERS.TXT\r\n";
  std::uint32_t step = options.nodes / options.systems;
  for (std::uint32_t k = 0; k < options.systems; ++k) {
    fdtest::Address node = NodeAddress(k * step);
    chosen.push_back(node);
    config << "System " << AddressText(node) << " bench\r\n";
  }
  return chosen;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long PeakKilobytes(const std::string& timeReport) {
  const std::string label = "Maximum resident set size (kbytes): ";
  std::size_t at = timeReport.find(label);
  return at == std::string::npos ? -1 : std::atol(timeReport.c_str() + at + label.size());
}

// Runs a shell command in dir under /usr/bin/time -v.
Measured Measure(const std::string& dir, const std::string& command) {
  std::string line = "cd '" + dir + "' && /usr/bin/time -v -o '" + dir + "/time.txt' " + command;
  auto start = std::chrono::steady_clock::now();
  int status = std::system(line.c_str());
  auto end = std::chrono::steady_clock::now();
  Measured measured;
  measured.seconds = std::chrono::duration<double>(end - start).count();
  measured.peakKilobytes = PeakKilobytes(ReadText(dir + "/time.txt"));
  measured.status = status;
  return measured;
}

const char kAwkExport[] =
    "BEGIN { FS = \",\" }\n"
    "{ sub(/\\r$/, \"\") }\n"
    "FNR == NR { if (tolower(substr($0, 1, 6)) == \"system\") { split($0, w, \" \");"
    " domain[w[2]] = w[3] } next }\n"
    "$1 == \"Boss\" { boss = ($2 in domain) ? $2 : \"\"; next }\n"
    "boss != \"\" && $1 == \"\" { name = $5; gsub(/_/, \" \", name); mailbox = tolower(name);"
    " gsub(/ /, \".\", mailbox);"
    " printf \"USER  %20s@%s  %s.%s  %s\\r\\n\", mailbox, domain[boss], boss, $2, name }\n";

// Counts the index pages that come from beyond the resident root, through the lookup hook.
class CountingNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  int LookupNodelistPage(std::uint8_t*, std::uint32_t) override {
    ++pageReads;
    return 0;
  }
  std::uint64_t pageReads = 0;
};

struct InProcess {
  std::uint64_t points = 0;
  std::uint64_t pageReads = 0;
  std::uint64_t recordReads = 0;
  double seconds = 0;
};

// The export's own steps for every configured node: the points walk from point 1 and the sysop
// name twice per point.
std::optional<InProcess> CountReads(const std::string& dir,
                                    const std::vector<fdtest::Address>& chosen) {
  std::string fd = dir + "/FD/";
  std::string sys = dir + "/SYS/";
  CountingNode node(fd.c_str(), sys.c_str(), 0);
  if (!node.Open()) return std::nullopt;
  InProcess counts;
  auto start = std::chrono::steady_clock::now();
  for (const fdtest::Address& a : chosen) {
    FDNFind find;
    node.FindPoints(find, a.zone, a.net, a.node, 1);
    while (find.atEnd == 0) {
      if (find.recordRef != node.currentRef) ++counts.recordReads;
      const char* first = find.SysopName();
      const char* again = find.SysopName();
      if (first == nullptr || again == nullptr) return std::nullopt;
      ++counts.points;
      if (node.FindNext(find) == 1) break;
    }
  }
  counts.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  counts.pageReads = node.pageReads;
  return counts;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--keep") {
      options.keep = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    std::string value = argv[++i];
    if (argument == "--kestrel") options.kestrel = value;
    else if (argument == "--nodes") options.nodes = static_cast<std::uint32_t>(std::stoul(value));
    else if (argument == "--points-per-node")
      options.pointsPerNode = static_cast<std::uint16_t>(std::stoul(value));
    else if (argument == "--systems") options.systems = static_cast<std::uint32_t>(std::stoul(value));
    else return std::nullopt;
  }
  bool fits = options.nodes <= kNodesPerNet * kNetsPerZone * 60000u;
  if (options.kestrel.empty() || options.systems == 0 || options.systems > options.nodes || !fits)
    return std::nullopt;
  return options;
}

void Report(const char* what, const Measured& m) {
  std::printf("%-8s wall %7.3f s   peak RSS %7ld KiB   status %d\n", what, m.seconds,
              m.peakKilobytes, m.status);
}

int Run(const Options& options, const std::string& dir) {
  auto generateStart = std::chrono::steady_clock::now();
  Generate(options, dir);
  std::vector<fdtest::Address> chosen = Configure(options, dir);
  double generated = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                   generateStart).count();
  std::printf("nodelist: %u nodes, %u points; %u System lines; generated in %.1f s in %s\n",
              options.nodes, options.nodes * options.pointsPerNode, options.systems, generated,
              dir.c_str());

  Measured kestrel = Measure(dir, "env FD='" + dir + "/FD' '" + options.kestrel +
                                      "' /CONFIG:KESTREL.CFG >kestrel.out");
  fdtest::WriteFile(dir + "/export.awk", std::string(kAwkExport));
  Measured awk = Measure(dir, "env LC_ALL=C awk -f export.awk KESTREL.CFG POINTS.TXT >AWK.TXT");
  Report("kestrel", kestrel);
  Report("awk", awk);
  std::string users = ReadText(dir + "/USERS.TXT");
  bool same = users == ReadText(dir + "/AWK.TXT");
  std::printf("outbound: %zu bytes; awk output %s\n", users.size(),
              same ? "identical" : "DIFFERS");

  std::optional<InProcess> counts = CountReads(dir, chosen);
  if (!counts || counts->points == 0) {
    std::printf("in process: the nodelist could not be opened or walked\n");
    return 1;
  }
  std::printf("in process: %llu points in %.3f s; per point %.3f index page reads beyond the "
              "root, %.3f record reads\n",
              static_cast<unsigned long long>(counts->points), counts->seconds,
              static_cast<double>(counts->pageReads) / static_cast<double>(counts->points),
              static_cast<double>(counts->recordReads) / static_cast<double>(counts->points));
  return kestrel.status == 0 && same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) {
    std::fputs("Usage: export_bench --kestrel PATH [--nodes N] [--points-per-node K] "
               "[--systems S] [--keep]\n",
               stderr);
    return 2;
  }
  fdtest::TempDir dir;
  int status = Run(*options, dir.path());
  if (options->keep) {
    std::string kept = dir.path() + "-kept";
    std::filesystem::rename(dir.path(), kept);
    std::printf("kept in %s\n", kept.c_str());
  }
  return status;
}
