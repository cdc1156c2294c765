// The points of a node through the classic API: classic_example NODELIST_DIR/ 2:250/101
#include <cstdint>
#include <cstdio>

#include <kestrel/nodelist/nodelist.h>

int main(int argc, char** argv) {
  std::uint16_t zone = 0, net = 0, node = 0;
  if (argc != 3 || std::sscanf(argv[2], "%hu:%hu/%hu", &zone, &net, &node) != 3) return 2;
  FrontDoorNode nodelist(argv[1], argv[1], 0);  // the lock file beside the nodelist; task 0
  if (!nodelist.Open()) return std::fprintf(stderr, "error %d\n", nodelist.GetError()), 11;
  FDNFind find;
  for (int none = nodelist.FindPoints(find, zone, net, node, 1); none == 0;
       none = nodelist.FindNext(find)) {
    std::printf("%u:%u/%u.%u  %s\n", find.zone, find.net, find.node, find.point, find.SysopName());
  }
}
