// The points of a node through the classic API: classic_example NODELIST_DIR/ 2:250/101
#include <cstdint>
#include <cstdio>

#include <kestrel/nodelist/nodelist.h>

int main(int argc, char** argv) {
  std::uint16_t zone = 0, net = 0, node = 0;
  if (argc != 3 || std::sscanf(argv[2], "%hu:%hu/%hu", &zone, &net, &node) != 3) return 2;
  // The lock file beside the nodelist, task 0; made closed, so that Open is the one open.
  FrontDoorNode nodelist(argv[1], argv[1], FrontDoorNode::Closed, 0);
  if (!nodelist.Open()) return std::fprintf(stderr, "error %d\n", nodelist.GetError()), 11;
  nodelist.ClearError();  // the open may report optional files it did without
  FDNFind find;
  for (int none = nodelist.FindPoints(find, zone, net, node, 1); none == 0;
       none = nodelist.FindNext(find)) {
    const char* sysop = find.SysopName();  // null when the record cannot be read
    std::printf("%u:%u/%u.%u  %s\n", find.zone, find.net, find.node, find.point,
                sysop != nullptr ? sysop : "");
  }
  // A damaged index ends a walk as its last entry does: only the error code tells them apart.
  if (nodelist.GetError() != 0) return std::fprintf(stderr, "error %d\n", nodelist.GetError()), 11;
}
