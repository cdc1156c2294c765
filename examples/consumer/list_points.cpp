// list_points: the points of one node and their sysops, from a FrontDoor nodelist directory.
// A small program built against an installed Kestrel (CMake package or pkg-config).
//
//   list_points NODELIST_DIR ZONE:NET/NODE
//
// Exit status: 0 points listed, 1 none, 2 usage, 11 the nodelist cannot be opened or read.
//
// A walk that meets a damaged index or an unreadable record simply ends, as if there were no
// more points: the library reports the failure through the nodelist's error code, not through
// the walk's result. So the code is cleared once the open has succeeded (the open may report
// optional files it did without) and checked after every record and after the walk.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <kestrel/nodelist/nodelist.h>

namespace {

// "list_points: Nodelist error N: MEANING (FILE: SYSTEM TEXT)" on stderr, as the kestrel tool
// names a nodelist fault; the file part only when the code concerns one.
void ReportNodelistError(const FrontDoorNode& nodelist) {
  const std::int16_t code = nodelist.GetError();
  std::fprintf(stderr, "list_points: Nodelist error %d: %s", static_cast<int>(code),
               FrontDoorNode::ErrorMeaning(code));
  const FDNFile* file = nodelist.ErrorFile(code);
  if (file != nullptr && file->path[0] != '\0') {
    if (file->lastError != 0) {
      std::fprintf(stderr, " (%s: %s)", file->path, std::strerror(file->lastError));
    } else {
      std::fprintf(stderr, " (%s)", file->path);
    }
  }
  std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned zone = 0, net = 0, node = 0;
  char end = 0;
  if (argc != 3 || std::sscanf(argv[2], "%u:%u/%u%c", &zone, &net, &node, &end) != 3 ||
      zone > 0xFFFF || net > 0xFFFF || node > 0xFFFF) {
    std::fputs("usage: list_points NODELIST_DIR ZONE:NET/NODE\n", stderr);
    return 2;
  }
  std::string directory = argv[1];
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';

  // The nodelist's own directory serves for the task lock file too; task 0. Made closed, so
  // that the one Open below is the open.
  FrontDoorNode nodelist(directory.c_str(), directory.c_str(), FrontDoorNode::Closed, 0);
  if (!nodelist.Open()) {
    std::fprintf(stderr, "list_points: cannot open the nodelist in %s (error %d)\n",
                 directory.c_str(), nodelist.GetError());
    return 11;
  }
  nodelist.ClearError();

  FDNFind find;
  int found = 0;
  for (int none = nodelist.FindPoints(find, static_cast<std::uint16_t>(zone),
                                      static_cast<std::uint16_t>(net),
                                      static_cast<std::uint16_t>(node), 1);
       none == 0; none = nodelist.FindNext(find)) {
    // SysopName gives null when there is no record to read; an empty name stays empty.
    const char* sysop = find.SysopName();
    if (nodelist.GetError() != 0) break;
    std::printf("%u:%u/%u.%u %s\n", find.zone, find.net, find.node, find.point,
                sysop != nullptr ? sysop : "");
    ++found;
  }
  if (nodelist.GetError() != 0) {
    std::fflush(stdout);
    ReportNodelistError(nodelist);
    return 11;
  }
  return found > 0 ? 0 : 1;
}
