/*
 * Looks in the system directory for files that mark the nodelist as busy, and words the message
 * for one found. WaitWhileBusy repeats the lookup of BusyFile until nothing is found or the steps
 * run out, and BusyText takes the path that was returned.
 */
#include "app/compile_busy.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace app {

// An empty directory gives the bare name; GATE, which holds neither separator, gets a backslash.
std::string InDirectory(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  if (last == '\\' || last == '/' || last == ':') return directory + name;
  const bool slashes = directory.find('/') != std::string::npos &&
                       directory.find('\\') == std::string::npos;
  return directory + (slashes ? '/' : '\\') + name;
}

std::string BusyFile(const char* systemDir, std::int16_t task) {
  if (systemDir == nullptr || systemDir[0] == '\0') return "";
  const std::vector<std::string> paths = {
      InDirectory(systemDir, "FDNC.NOW"), InDirectory(systemDir, "FDNLFREZ.ALL"),
      InDirectory(systemDir, ("FDNLFREZ." + std::to_string(task)).c_str())};
  const int found = platform::FirstPlainFile(paths);
  return found < 0 ? "" : paths[static_cast<std::size_t>(found)];
}

std::string WaitWhileBusy(const char* systemDir, std::int16_t task) {
  constexpr auto kStep = std::chrono::milliseconds(100);
  // 5 seconds make 50 steps of 100 ms. A lookup follows the last sleep too, so a file that goes
  // during it no longer counts.
  constexpr int kSteps = kBusyWaitSeconds * 10;
  std::string busy = BusyFile(systemDir, task);
  for (int step = 0; step < kSteps && !busy.empty(); ++step) {
    std::this_thread::sleep_for(kStep);
    busy = BusyFile(systemDir, task);
  }
  return busy;
}

std::string BusyText(const std::string& busyFile, bool waited) {
  // The size test comes first because size() - 8 would wrap round for a shorter path.
  const bool compiling = busyFile.size() >= 8 && busyFile.compare(busyFile.size() - 8, 8,
                                                                   "FDNC.NOW") == 0;
  return std::string("The nodelist is ") + (compiling ? "being compiled" : "frozen") + ": " +
         busyFile +
         (waited ? " still stands after " + std::to_string(kBusyWaitSeconds) +
                       " seconds, so it was not opened"
                 : " appeared during the run, so the answer may mix two nodelists");
}

}  // namespace app
