// Temporary: the services until their real files exist.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace platform {
// Hands the path through unchanged; dosPath must not be null, because a std::string cannot be
// assigned from a null pointer.
int ResolvePath(const char* dosPath, std::string& host) { host = dosPath; return 0; }
char UnmappedDrive(const char*) { return 0; }
std::FILE* OpenShared(const char* dosPath, const char* mode, Share) { return std::fopen(dosPath, mode); }
int CreateExclusive(const char*) { return ENOSYS; }
// errno is read only after remove fails, since a successful call need not clear an older value.
int DeleteFile(const char* dosPath) { return std::remove(dosPath) == 0 ? 0 : errno; }
bool IsPlainFile(const char*) { return false; }
const char* GetEnv(const char* name) { return std::getenv(name); }
LocalDate Today() { return {1998, 3, 5}; }
std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }
void SetClock(std::function<std::int64_t()>) {}
bool UpperCaseTable(std::uint8_t upper[128]) { return UpperCaseTableFor(437, upper); }
bool UpperCaseTableFor(int, std::uint8_t upper[128]) {
  // Maps each byte from 128 up to itself: entry 0 holds 128, entry 127 holds 255. The table is
  // filled although the result is false.
  for (int i = 0; i < 128; ++i) upper[i] = static_cast<std::uint8_t>(128 + i);
  return false;
}
const char* ErrorText(int e) { return std::strerror(e); }
}  // namespace platform
