// fdcompile's installation of the files it wrote: see install_files.h.
#include "tools/install_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/put_in_place.h"
#include "tools/compile.h"

namespace fdc {
namespace {

namespace fs = std::filesystem;

constexpr char kBusyName[] = "FDNC.NOW";
constexpr char kSetupName[] = "SETUP.FD";
constexpr int kBusyWaitSeconds = 5;
constexpr int kStagingTries = 16;

std::string Reason(int error) { return platform::ErrorText(error); }

// Makes FDNC.NOW in the directory, waiting a few seconds for another compile's to go.
void MakeBusyFile(const std::string& busy) {
  // Ten steps of 100 ms make a second, so 5 seconds give 50 sleeps and 51 attempts, the last one
  // after the final sleep.
  constexpr int kSteps = kBusyWaitSeconds * 10;
  for (int step = 0;; ++step) {
    const int error = platform::CreateExclusive(busy.c_str());
    if (error == 0) return;
    // Only a file that already stands is worth waiting for; any other error is reported at once.
    if (error != EEXIST) throw CompileError(busy + " cannot be made: " + Reason(error));
    if (step == kSteps) {
      throw CompileError(busy + " still stands after " + std::to_string(kBusyWaitSeconds) +
                         " seconds: another compile is writing this directory (delete the file "
                         "if none is); nothing was changed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The files of the staging directory, SETUP.FD last.
std::vector<std::string> StagedNames(const std::string& staging) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(staging)) {
    names.push_back(entry.path().filename().string());
  }
  // When just one of the two names is SETUP.FD, the other sorts first, so USERLIST.FDX comes
  // before it despite the alphabet. Otherwise plain name order holds, also for SETUP.FD against
  // itself, which keeps the ordering strict as std::sort requires.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return (a == kSetupName) != (b == kSetupName) ? b == kSetupName : a < b;
  });
  return names;
}

}  // namespace

Installation::Installation(std::string directory) : directory_(std::move(directory)) {
  std::error_code error;
  // True only when the directory was missing, which later lets the destructor remove it again.
  made_ = fs::create_directories(directory_, error);
  if (error) throw CompileError("cannot create " + directory_ + ": " + error.message());
  std::random_device random;
  for (int attempt = 0; attempt < kStagingTries && staging_.empty(); ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".fdcompile-%08x", static_cast<unsigned>(random()));
    const std::string path = (fs::path(directory_) / name).string();
    // A name already taken gives false without an error, so the loop draws another random name, up
    // to 16 times; a real error ends the attempts.
    if (fs::create_directory(path, error)) staging_ = path;
    if (error) throw CompileError("cannot create " + path + ": " + error.message());
  }
  if (staging_.empty()) throw CompileError("cannot make a staging directory in " + directory_);
}

Installation::~Installation() {
  sync_.Stop();  // no file of the staging directory is open when it is removed
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  if (made_) fs::remove(directory_, ignored);  // only when empty: a compile that wrote nothing
}

// The result of this write is not known here: PutInPlace collects it from sync_.Finish() and
// raises any error there.
void Installation::Finished(const std::string& path) {
  sync_.Add(path);
}

void Installation::PutInPlace() {
  // The files' writes to the disk end first.
  std::map<std::string, int> synced;
  // Results come back under full staging paths; keying them by bare file name lets them be matched
  // with the names listed from the staging directory.
  for (const auto& [path, result] : sync_.Finish()) {
    synced[fs::path(path).filename().string()] = result;
  }
  const std::vector<std::string> names = StagedNames(staging_);
  if (names.empty()) return;
  // A name held by a directory or a device cannot be renamed over: refused before anything moves.
  for (const std::string& name : names) {
    const fs::path target = fs::path(directory_) / name;
    std::error_code error;
    // The link itself is examined, not its target, because a rename replaces the link. A name not
    // yet in the directory passes too, as on a first compile.
    const fs::file_status status = fs::symlink_status(target, error);
    if (!fs::exists(status) || fs::is_regular_file(status) || fs::is_symlink(status)) continue;
    throw CompileError(target.string() + " is not a file; nothing was changed");
  }
  // Every file is on the disk before the first is put in place.
  for (const std::string& name : names) {
    const std::string from = (fs::path(staging_) / name).string();
    const auto found = synced.find(name);
    // A file that was handed to Finished already has its result, 0 or an error number; any other
    // is written to the disk now.
    const int error = found != synced.end() ? found->second : platform::SyncFile(from.c_str());
    if (error != 0) {
      throw CompileError((fs::path(directory_) / name).string() +
                         " cannot be put in place: " + Reason(error) + "; nothing was changed");
    }
  }
  const std::string busy = (fs::path(directory_) / kBusyName).string();
  // Made only after the checks and the slow disk writes, so readers are kept out just for the
  // renames and the directory sync. From here each way out must either delete the file or
  // deliberately leave it.
  MakeBusyFile(busy);
  std::size_t placed = 0;
  for (const std::string& name : names) {
    const std::string from = (fs::path(staging_) / name).string();
    const std::string to = (fs::path(directory_) / name).string();
    if (const int error = platform::RenameInPlace(from.c_str(), to.c_str()); error != 0) {
      // With no file placed yet the old nodelist is still whole, so the busy file can go. After
      // the first rename old and new files are mixed, and the destructor will remove the staged
      // files that remain, so this run cannot be resumed.
      if (placed == 0) {
        platform::DeleteFile(busy.c_str());
        throw CompileError(to + " cannot be put in place: " + Reason(error) +
                           "; nothing was changed");
      }
      throw CompileError(to + " cannot be put in place: " + Reason(error) + "; " + directory_ +
                         " holds part of the new nodelist, so " + busy +
                         " is left there to keep readers out: delete it and compile again");
    }
    ++placed;
  }
  // The renames are already done and cannot be taken back, so a failure here does not throw and
  // the busy file is still deleted below.
  if (const int error = platform::SyncDirectory(directory_.c_str()); error != 0) {
    std::fprintf(stderr,
                 "fdcompile: notice: %s could not be written to the disk: %s; the new files are "
                 "in place\n",
                 directory_.c_str(), Reason(error).c_str());
  }
  if (const int error = platform::DeleteFile(busy.c_str()); error != 0) {
    std::fprintf(stderr,
                 "fdcompile: notice: %s cannot be deleted: %s; readers wait for it and then "
                 "refuse the nodelist until it is gone\n",
                 busy.c_str(), Reason(error).c_str());
  }
}

}  // namespace fdc
