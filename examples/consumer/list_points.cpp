// list_points: the points of one node and their sysops, from a FrontDoor nodelist directory.
// A small program built against an installed Kestrel (CMake package or pkg-config).
//
//   list_points NODELIST_DIR ZONE:NET/NODE
//
// Exit status: 0 points listed, 1 none, 2 usage, 11 the nodelist cannot be opened.
#include <cstdio>
#include <string>

#include <kestrel/nodelist/nodelist.h>

int main(int argc, char** argv) {
  unsigned zone = 0, net = 0, node = 0;
  char end = 0;
  if (argc != 3 || std::sscanf(argv[2], "%u:%u/%u%c", &zone, &net, &node, &end) != 3 ||
      zone > 0xFFFF || net > 0xFFFF || node > 0xFFFF) {
    std::fputs("usage: list_points NODELIST_DIR ZONE:NET/NODE\n", stderr);
    return 2;
  }
  std::string directory = argv[1];
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';

  // The nodelist's own directory serves for the task lock file too; task 0.
  FrontDoorNode nodelist(directory.c_str(), directory.c_str(), 0);
  if (!nodelist.Open()) {
    std::fprintf(stderr, "list_points: cannot open the nodelist in %s (error %d)\n",
                 directory.c_str(), nodelist.GetError());
    return 11;
  }
  FDNFind find;
  int found = 0;
  for (int none = nodelist.FindPoints(find, static_cast<std::uint16_t>(zone),
                                      static_cast<std::uint16_t>(net),
                                      static_cast<std::uint16_t>(node), 1);
       none == 0; none = nodelist.FindNext(find)) {
    std::printf("%u:%u/%u.%u %s\n", find.zone, find.net, find.node, find.point, find.SysopName());
    ++found;
  }
  return found > 0 ? 0 : 1;
}
