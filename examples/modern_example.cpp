// The points of a node through the modern layer: modern_example SETUP.FD 2:250/101
#include <iostream>

#include <kestrel/nodelist/kestrel.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto nodelist = kestrel::Nodelist::OpenSetup(argv[1]);
  if (!nodelist) return std::cerr << nodelist.error().Message() << '\n', 11;
  auto node = kestrel::Address::Parse(argv[2], kestrel::AddressForm::Node);
  if (!node) return std::cerr << node.error().Message() << '\n', 2;
  for (const kestrel::Node& point : nodelist->Points(*node)) {
    std::cout << point.address.ToString() << "  " << point.sysop << '\n';
  }
}
