// A second process for the platform tests. It reports on stdout and waits on stdin, so a test
// can hold it at a known point without sleeping:
//   hold <mode> <deny-write|deny-none> <path>  opens the file, prints "0" or the error number,
//                                              then keeps the file open until stdin ends
//   plain <mode> <host path>                   the same with a plain fopen, as a program that
//                                              asks for no sharing mode opens a file
//   create <path>                              prints "ready", waits for one line on stdin,
//                                              then creates the file exclusively and prints
//                                              the result (0 or the error number)
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

void WaitForLineOrEnd() {
  char line[16];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return;  // the end: the parent is gone
}

int Hold(const char* mode, const char* share, const char* path) {
  const auto shareMode = std::strcmp(share, "deny-write") == 0 ? platform::Share::DenyWrite
                                                               : platform::Share::DenyNone;
  std::FILE* file = platform::OpenShared(path, mode, shareMode);
  std::printf("%d\n", file == nullptr ? errno : 0);
  std::fflush(stdout);
  WaitForLineOrEnd();
  if (file != nullptr) std::fclose(file);
  return 0;
}

int HoldPlain(const char* mode, const char* path) {
  std::FILE* file = std::fopen(path, mode);
  std::printf("%d\n", file == nullptr ? errno : 0);
  std::fflush(stdout);
  WaitForLineOrEnd();
  if (file != nullptr) std::fclose(file);
  return 0;
}

int Create(const char* path) {
  std::printf("ready\n");
  std::fflush(stdout);
  WaitForLineOrEnd();
  std::printf("%d\n", platform::CreateExclusive(path));
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "plain") == 0) return HoldPlain(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "create") == 0) return Create(argv[2]);
  std::fprintf(
      stderr, "usage: platform_test_helper hold MODE SHARE PATH | plain MODE PATH | create PATH\n");
  return 2;
}
