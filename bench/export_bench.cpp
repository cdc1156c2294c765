// Export benchmark: a generated nodelist (by default 100,000 nodes and 300,000 points) and a
// configuration of 10,000 System lines. It measures
//  - the kestrel binary against an awk scan of the text point list that writes the same users, in
//    paired runs (kestrel, awk, kestrel, awk, ...), each program started directly, without a
//    shell: wall time of each from its start to the end of the wait for it (the median is
//    reported), the ratio kestrel / awk of each pair (median, lowest, highest); whether awk's
//    output equals kestrel's;
//  - the peak resident memory of one more kestrel run (/usr/bin/time -v);
//  - the system calls of one kestrel run per USER line (strace -c -f, when strace is there);
//  - in process, through the page cache of FDNCachedNode, the index page lookups and the reads
//    of the index files per point, and the record reads per point;
//  - with --limit, the physical limit of the export (bench/export_limit.cpp) in the same rounds
//    (kestrel, awk, limit, ...): the program is given the 4 KiB pages that the export's own
//    searches touch (found here with an uncached nodelist object that notes every index page it
//    reads and every record line) and the list's size, and kestrel / limit is reported per round;
//    and the bytes each of the two reads through its read calls (strace);
//  - with --cold, each kestrel and limit run starts with the nodelist's files dropped from the
//    system's page cache (posix_fadvise), awk is left out, and the bytes of those files that the
//    run brought into memory are counted afterwards (mincore).
// A point list too large for the 24-bit offsets of FDPOINT.PVT goes to FDNODE.FDA, as fdcompile
// does it.
//
//  - by default every timed kestrel run replaces a list that differs from its own (the list in
//    place gets one more line end before it); with --unchanged it finds its own list in place,
//    which it leaves as it is.
// Usage: export_bench --kestrel PATH [--limit PATH] [--cold] [--unchanged] [--nodes N]
//                     [--points-per-node K] [--systems S] [--runs R] [--keep]
// Needs /usr/bin/awk and /usr/bin/time. bench/export_bench.sh builds it and runs it at two sizes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <kestrel/nodelist/cached_node.h>
#include <kestrel/nodelist/nodelist.h>
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "writer/nodelist_writer.h"

namespace {

struct Options {
  std::string kestrel;
  std::string limit;
  bool cold = false;
  bool unchanged = false;  // kestrel finds its own list in place (else a changed one, each run)
  std::uint32_t nodes = 100000;
  std::uint16_t pointsPerNode = 3;
  std::uint32_t systems = 10000;
  int runs = 5;
  bool keep = false;
};

struct Measured {
  double seconds = 0;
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

std::string Numbered(std::string prefix, std::uint32_t number) {
  prefix += std::to_string(number);
  return prefix;
}

std::string PointSysop(std::uint32_t node, std::uint16_t point) {
  return Numbered(Numbered("Point_", node) + "_", point);
}

// The compiled nodelist in dir/FD, the text point list dir/POINTS.TXT for awk.
void Generate(const Options& options, const std::string& dir) {
  std::vector<std::string> texts;
  const std::size_t count = std::size_t{options.nodes} * (1 + options.pointsPerNode);
  texts.reserve(count);
  fdtest::LargeNodelist nodelist;
  nodelist.systems.reserve(count);
  std::ofstream points(dir + "/POINTS.TXT", std::ios::binary);
  for (std::uint32_t i = 0; i < options.nodes; ++i) {
    fdtest::Address node = NodeAddress(i);
    // Short texts: "<system>,<location>,<sysop>,<phone>,<speed>".
    texts.push_back("S,T," + Numbered("Node_Sysop_", i) + ",-,9600");
    nodelist.systems.push_back({node, fdtest::Source::Raw, texts.back()});
    points << "Boss," << AddressText(node) << "\r\n";
    for (std::uint16_t p = 1; p <= options.pointsPerNode; ++p) {
      fdtest::Address address = node;
      address.point = p;
      texts.push_back("S,T," + PointSysop(i, p) + ",-,9600");
      nodelist.systems.push_back({address, fdtest::Source::PointPvt, texts.back()});
      points << "," << p << ",S,T," << PointSysop(i, p) << ",-,9600\r\n";
    }
  }
  if (fdtest::TextFileSize(nodelist.systems, fdtest::Source::PointPvt) > fdtest::kTextFileLimit) {
    for (fdtest::LineSystem& s : nodelist.systems) {
      if (s.source == fdtest::Source::PointPvt) s.source = fdtest::Source::NodeFda;
    }
    std::printf("points: FDPOINT.PVT would pass the 24-bit offsets; records in FDNODE.FDA\n");
  }
  fdtest::WriteLargeNodelist(dir + "/FD", nodelist);
  std::filesystem::create_directories(dir + "/SYS");
  fdtest::WriteFile(dir + "/FD/SETUP.FD", fdtest::EncodeSetup(dir + "/SYS/", "", dir + "/FD/"));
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

// One program started directly (no shell) in dir, with changes to its environment and its
// standard output to a file of dir; Measure gives the wall time from its start to the end of the
// wait for it, and its status.
struct Program {
  std::vector<std::string> argv;
  std::map<std::string, std::optional<std::string>> changes;
  std::string output;  // file name in dir
};

Measured Measure(const std::string& dir, const Program& program) {
  kestrel_test::ChildOptions options;
  options.workingDirectory = dir;
  options.changes = program.changes;
  options.outputFile = dir + "/" + program.output;
  auto start = std::chrono::steady_clock::now();
  kestrel_test::ChildProcess child(program.argv, options);
  Measured measured;
  measured.status = child.Wait();
  auto end = std::chrono::steady_clock::now();
  measured.seconds = std::chrono::duration<double>(end - start).count();
  return measured;
}

long PeakKilobytes(const std::string& timeReport) {
  const std::string label = "Maximum resident set size (kbytes): ";
  std::size_t at = timeReport.find(label);
  return at == std::string::npos ? -1 : std::atol(timeReport.c_str() + at + label.size());
}

// The peak resident memory of one run of command under /usr/bin/time -v, -1 when unknown.
long MeasurePeak(const std::string& dir, const std::string& command) {
  const std::string line =
      "cd '" + dir + "' && /usr/bin/time -v -o '" + dir + "/time.txt' " + command;
  if (std::system(line.c_str()) != 0) return -1;
  return PeakKilobytes(ReadText(dir + "/time.txt"));
}

// The program as a shell command line (for /usr/bin/time and strace).
std::string CommandLine(const std::string& dir, const Program& program) {
  std::string line = "env";
  for (const auto& [name, value] : program.changes) {
    if (value) line += " " + name + "='" + *value + "'";
  }
  for (const std::string& arg : program.argv) line += " '" + arg + "'";
  return line + " >'" + dir + "/" + program.output + "'";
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

struct InProcess {
  std::uint64_t points = 0;
  std::uint64_t recordReads = 0;
  FDNCachedNode::Counts cache;
  double seconds = 0;
};

// The export's own steps for every configured node: the points walk from point 1 and the sysop
// name twice per point, on the cached nodelist object the tool uses.
std::optional<InProcess> CountReads(const std::string& dir,
                                    const std::vector<fdtest::Address>& chosen) {
  std::string fd = dir + "/FD/";
  std::string sys = dir + "/SYS/";
  FDNCachedNode node(fd.c_str(), sys.c_str(), 0);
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
  counts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  counts.cache = node.CacheCounts();
  return counts;
}

// The system calls of one run of command (strace -c -f): total calls and pread64 calls, or
// nothing when strace is not there.
struct SystemCalls {
  long total = 0;
  long positionedReads = 0;
};

std::optional<SystemCalls> CountSystemCalls(const std::string& dir, const std::string& command) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string line =
      "cd '" + dir + "' && strace -f -c -o '" + dir + "/strace.txt' " + command;
  if (std::system(line.c_str()) != 0) return std::nullopt;
  std::istringstream report(ReadText(dir + "/strace.txt"));
  SystemCalls calls;
  std::string row;
  while (std::getline(report, row)) {
    std::istringstream words(row);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    // "% time  seconds  usecs/call  calls  [errors]  syscall", the total row alike.
    if (w.size() < 5) continue;
    if (w.back() == "total") calls.total = std::atol(w[3].c_str());
    if (w.back() == "pread64") calls.positionedReads = std::atol(w[3].c_str());
  }
  return calls;
}

// --- The physical limit ----------------------------------------------------------------------

constexpr std::uint64_t kSystemPage = 4096;

// An uncached nodelist object that notes the index pages it reads from the file.
class NotingNode : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  int LookupNodelistPage(std::uint8_t*, std::uint32_t page) override {
    pages.insert(page);
    return 0;
  }
  std::set<std::uint32_t> pages;
};

// The 4 KiB pages of each file that the export touches.
using PagesTouched = std::map<std::string, std::set<std::uint64_t>>;

// path is a host path or a path as the library holds it (backslashes for separators).
void Touch(PagesTouched& touched, std::string path, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return;
  std::replace(path.begin(), path.end(), '\\', '/');
  for (std::uint64_t page = offset / kSystemPage; page <= (offset + length - 1) / kSystemPage;
       ++page) {
    touched[path].insert(page);
  }
}

std::uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The pages the export must read: the configuration, SETUP.FD, the header and root of
// NODELIST.FDX, every index page of the export's searches and the lines of every record it asks
// for, found by the export's own walk on an uncached object. Empty when the nodelist does not
// open.
PagesTouched ExportPages(const std::string& dir, const std::vector<fdtest::Address>& chosen) {
  PagesTouched touched;
  const std::string fd = dir + "/FD/";
  const std::string sys = dir + "/SYS/";
  NotingNode node(fd.c_str(), sys.c_str(),
                  static_cast<std::uint16_t>(FrontDoorNode::NoLockFile | FrontDoorNode::Closed), 0);
  if (!node.Open()) return touched;
  Touch(touched, dir + "/KESTREL.CFG", 0, FileSize(dir + "/KESTREL.CFG"));
  Touch(touched, fd + "SETUP.FD", 0, FileSize(fd + "SETUP.FD"));
  const std::string index = node.nodelistIdx.path;
  Touch(touched, index, 0, 306);  // the header up to the end of the dialling block
  const std::uint8_t* root = node.nodelistHeader + 8;  // the root page number, little-endian
  node.pages.insert(std::uint32_t{root[0]} | std::uint32_t{root[1]} << 8 |
                    std::uint32_t{root[2]} << 16 | std::uint32_t{root[3]} << 24);
  for (const fdtest::Address& a : chosen) {
    FDNFind find;
    node.FindPoints(find, a.zone, a.net, a.node, 1);
    while (find.atEnd == 0) {
      if (find.SysopName() == nullptr) return {};
      const std::uint32_t kind = find.recordRef >> 24;
      const std::uint64_t position = find.recordRef & 0x00FFFFFF;
      const int slot = kind == 0 ? 0 : kind == 1 ? 1 : kind == 0x10 ? 2 : 3;
      const std::string data = node.dataFiles[slot].path;
      if (kind == 1) {
        Touch(touched, data, position * 178, 178);
      } else {
        node.ReadRecord(find.recordRef);
        Touch(touched, data, position, std::strlen(node.lineArea) + 2);
      }
      if (node.FindNext(find) == 1) break;
    }
  }
  for (std::uint32_t page : node.pages) Touch(touched, index, std::uint64_t{page} * 741, 741);
  return touched;
}

std::size_t PageCount(const PagesTouched& touched) {
  std::size_t count = 0;
  for (const auto& [path, pages] : touched) count += pages.size();
  return count;
}

// The limit's plan (see export_limit.cpp): the list, then each run of consecutive pages.
void WritePlan(const std::string& planPath, const std::string& dir, std::uint64_t listBytes,
               const PagesTouched& touched) {
  std::ofstream plan(planPath, std::ios::binary);
  plan << listBytes << " " << dir << "/LIMIT.TXT " << dir << "/.LIMIT.TXT.new\n";
  for (const auto& [path, pages] : touched) {
    for (auto page = pages.begin(); page != pages.end();) {
      std::uint64_t first = *page, last = *page;
      for (++page; page != pages.end() && *page == last + 1; ++page) last = *page;
      plan << first * kSystemPage << " " << (last - first + 1) * kSystemPage << " " << path
           << "\n";
    }
  }
}

// The regular files of the nodelist directory.
std::vector<std::string> NodelistFiles(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/FD")) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  return files;
}

// Drops the files' pages from the system's page cache (they are synced first, so all are clean).
void Evict(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    (void)::fdatasync(fd);
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// The bytes of the files that are in the system's page cache, in whole 4 KiB pages.
std::uint64_t ResidentBytes(const std::vector<std::string>& files) {
  std::uint64_t resident = 0;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  for (const std::string& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
      const auto size = static_cast<std::size_t>(status.st_size);
      void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        std::vector<unsigned char> in((size + pageSize - 1) / pageSize);
        if (::mincore(map, size, in.data()) == 0) {
          for (unsigned char page : in) resident += (page & 1) ? pageSize : 0;
        }
        ::munmap(map, size);
      }
    }
    ::close(fd);
  }
  return resident;
}

// The bytes one run of command reads through read and pread64 (strace), -1 without strace.
long long BytesRead(const std::string& dir, const std::string& command) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) return -1;
  const std::string line = "cd '" + dir + "' && strace -f -qq -e trace=read,pread64 -e signal=none -o '" +
                           dir + "/reads.txt' " + command;
  if (std::system(line.c_str()) != 0) return -1;
  std::istringstream report(ReadText(dir + "/reads.txt"));
  long long bytes = 0;
  for (std::string row; std::getline(report, row);) {
    if (row.find("read(") == std::string::npos && row.find("pread64(") == std::string::npos)
      continue;
    const std::size_t equals = row.rfind(" = ");
    if (equals == std::string::npos) continue;
    const long long got = std::atoll(row.c_str() + equals + 3);
    if (got > 0) bytes += got;
  }
  return bytes;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--keep") {
      options.keep = true;
      continue;
    }
    if (argument == "--cold") {
      options.cold = true;
      continue;
    }
    if (argument == "--unchanged") {
      options.unchanged = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    std::string value = argv[++i];
    if (argument == "--kestrel")
      options.kestrel = value;
    else if (argument == "--limit")
      options.limit = value;
    else if (argument == "--nodes")
      options.nodes = static_cast<std::uint32_t>(std::stoul(value));
    else if (argument == "--points-per-node")
      options.pointsPerNode = static_cast<std::uint16_t>(std::stoul(value));
    else if (argument == "--systems")
      options.systems = static_cast<std::uint32_t>(std::stoul(value));
    else if (argument == "--runs")
      options.runs = std::max(1, std::stoi(value));
    else
      return std::nullopt;
  }
  bool fits = options.nodes <= kNodesPerNet * kNetsPerZone * 60000u;
  if (options.kestrel.empty() || options.systems == 0 || options.systems > options.nodes || !fits)
    return std::nullopt;
  return options;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::size_t CountLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

int Run(const Options& options, const std::string& dir) {
  auto generateStart = std::chrono::steady_clock::now();
  Generate(options, dir);
  std::vector<fdtest::Address> chosen = Configure(options, dir);
  double generated =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - generateStart).count();
  std::printf("nodelist: %u nodes, %u points; %u System lines; generated in %.1f s in %s\n",
              options.nodes, options.nodes * options.pointsPerNode, options.systems, generated,
              dir.c_str());

  const Program kestrelCommand{
      {options.kestrel, "/CONFIG:KESTREL.CFG"}, {{"FD", dir + "/FD"}}, "kestrel.out"};
  const Program awkCommand{
      {"/usr/bin/awk", "-f", "export.awk", "KESTREL.CFG", "POINTS.TXT"}, {{"LC_ALL", "C"}},
      "AWK.TXT"};
  const Program limitCommand{{options.limit, dir + "/limit.plan"}, {}, "limit.out"};
  const bool withLimit = !options.limit.empty();
  const bool withAwk = !options.cold;
  fdtest::WriteFile(dir + "/export.awk", std::string(kAwkExport));
  Measure(dir, kestrelCommand);  // one run of each first, not counted, so both find warm files
  Measure(dir, awkCommand);
  const std::string users = ReadText(dir + "/USERS.TXT");
  if (withLimit) {
    const PagesTouched touched = ExportPages(dir, chosen);
    const std::size_t pages = PageCount(touched);
    WritePlan(dir + "/limit.plan", dir, users.size(), touched);
    std::printf("limit: the export touches %zu pages of 4 KiB (%.1f KiB) in %zu files\n", pages,
                static_cast<double>(pages) * 4.0, touched.size());
    Measure(dir, limitCommand);
  }
  const std::vector<std::string> files = NodelistFiles(dir);
  const auto measure = [&](const Program& program, std::vector<double>& resident) {
    // A run that finds its own list in place leaves it as it is; so that every timed run
    // replaces a list, as a run whose nodelist changed must, the list in place gets one more
    // line end first (not timed). --unchanged times the run that finds its own list.
    if (&program == &kestrelCommand && !options.unchanged) {
      std::FILE* inPlace = std::fopen((dir + "/USERS.TXT").c_str(), "ab");
      if (inPlace != nullptr) {
        std::fputs("\r\n", inPlace);
        std::fclose(inPlace);
      }
    }
    if (!options.cold) return Measure(dir, program);
    Evict(files);
    const Measured measured = Measure(dir, program);
    resident.push_back(static_cast<double>(ResidentBytes(files)));
    return measured;
  };
  std::vector<double> kestrelWall, awkWall, limitWall, ratios, limitRatios;
  std::vector<double> kestrelResident, limitResident;
  int failed = 0;
  for (int run = 0; run < options.runs; ++run) {
    const Measured kestrel = measure(kestrelCommand, kestrelResident);
    kestrelWall.push_back(kestrel.seconds);
    if (kestrel.status != 0) ++failed;
    if (withAwk) {
      const Measured awk = Measure(dir, awkCommand);
      awkWall.push_back(awk.seconds);
      ratios.push_back(kestrel.seconds / awk.seconds);
      if (awk.status != 0) ++failed;
    }
    if (withLimit) {
      const Measured limit = measure(limitCommand, limitResident);
      limitWall.push_back(limit.seconds);
      limitRatios.push_back(kestrel.seconds / limit.seconds);
      if (limit.status != 0) ++failed;
    }
  }
  const bool same = users == ReadText(dir + "/AWK.TXT");
  const std::size_t userLines = CountLines(users);
  std::printf("outbound: %zu USER lines, %zu bytes; awk output %s; failed runs %d\n", userLines,
              users.size(), same ? "identical" : "DIFFERS", failed);
  const double kestrelMedian = Median(kestrelWall);
  const long peak = MeasurePeak(dir, CommandLine(dir, kestrelCommand));
  std::printf(
      "kestrel  wall median %7.4f s over %d runs%s   peak RSS %ld KiB   %.2f us per System "
      "line\n",
      kestrelMedian, options.runs, options.cold ? " (cold)" : "", peak,
      kestrelMedian * 1e6 / options.systems);
  if (withAwk) {
    std::printf("awk      wall median %7.4f s\n", Median(awkWall));
    std::printf(
        "kestrel / awk per pair: median %.3f (lowest %.3f, highest %.3f): kestrel %.1f "
        "times as fast\n",
        Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), 1 / Median(ratios));
  }
  if (withLimit) {
    std::printf("limit    wall median %7.4f s%s\n", Median(limitWall),
                options.cold ? " (cold)" : "");
    std::printf("kestrel / limit per round: median %.3f (lowest %.3f, highest %.3f)\n",
                Median(limitRatios), *std::min_element(limitRatios.begin(), limitRatios.end()),
                *std::max_element(limitRatios.begin(), limitRatios.end()));
  }
  if (options.cold) {
    std::printf("brought into memory from the nodelist files, median: kestrel %.1f KiB",
                Median(kestrelResident) / 1024);
    if (withLimit) std::printf(", limit %.1f KiB", Median(limitResident) / 1024);
    std::printf("\n");
  } else {
    const long long kestrelBytes = BytesRead(dir, CommandLine(dir, kestrelCommand));
    std::printf("bytes read by read calls (strace): kestrel %lld", kestrelBytes);
    if (withLimit) std::printf(", limit %lld", BytesRead(dir, CommandLine(dir, limitCommand)));
    std::printf("\n");
  }
  if (!withAwk) return failed == 0 ? 0 : 1;

  if (std::optional<SystemCalls> calls = CountSystemCalls(dir, CommandLine(dir, kestrelCommand))) {
    std::printf(
        "system calls of one run: %ld in all, %ld pread64; per USER line %.4f in all, "
        "%.4f pread64\n",
        calls->total, calls->positionedReads,
        static_cast<double>(calls->total) / static_cast<double>(userLines),
        static_cast<double>(calls->positionedReads) / static_cast<double>(userLines));
  } else {
    std::printf("system calls: strace is not there, not counted\n");
  }

  std::optional<InProcess> counts = CountReads(dir, chosen);
  if (!counts || counts->points == 0) {
    std::printf("in process: the nodelist could not be opened or walked\n");
    return 1;
  }
  const double points = static_cast<double>(counts->points);
  std::printf(
      "in process: %llu points in %.3f s; per point %.3f index page lookups beyond the "
      "root (%.1f %% from memory), %.4f index file reads, %.3f record reads\n",
      static_cast<unsigned long long>(counts->points), counts->seconds,
      static_cast<double>(counts->cache.lookups) / points,
      100.0 * static_cast<double>(counts->cache.hits) /
          static_cast<double>(std::max<std::uint64_t>(counts->cache.lookups, 1)),
      static_cast<double>(counts->cache.fileReads) / points,
      static_cast<double>(counts->recordReads) / points);
  return failed == 0 && same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) {
    std::fputs(
        "Usage: export_bench --kestrel PATH [--limit PATH] [--cold] [--nodes N] "
        "[--points-per-node K] [--systems S] [--runs R] [--keep]\n",
        stderr);
    return 2;
  }
  kestrel_test::TempDir dir;
  int status = Run(*options, dir.path());
  if (options->keep) {
    std::string kept = dir.path() + "-kept";
    std::filesystem::rename(dir.path(), kept);
    std::printf("kept in %s\n", kept.c_str());
  }
  return status;
}
