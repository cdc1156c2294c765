// Replacing a file in one step on Windows. The temporary file beside the target is opened
// sharing nothing but deletion, so a second writer of the same replacement is refused by the
// system (EBUSY) and a stop handler may still delete it; it is hidden while it is written. The
// commit flushes it to the disk and renames it over the target through its own open handle,
// which the system does in one step, so the file is never without a name nor open to another
// writer. A temporary file that nobody holds (a killed run's) is taken over and emptied.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/replace_file.h"
#include "platform/win32_error.h"

namespace platform {

struct FileReplacement::State {
  std::FILE* stream = nullptr;
  HANDLE handle = INVALID_HANDLE_VALUE;  // the temporary file's, owned by the stream
  bool direct = false;
  std::string target;                         // the host path that is replaced
  std::string temporary;                      // the host path of the temporary file
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;  // what the file in place gets
};

namespace {

constexpr char kTemporaryPrefix[] = ".";
constexpr char kTemporarySuffix[] = ".kestrel-new";
constexpr std::size_t kNameMax = 255;

int Fail(int error) {
  errno = error;
  return error;
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// True when the file is the one standard output or standard error writes to.
bool IsConsoleFile(const BY_HANDLE_FILE_INFORMATION& info) {
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    BY_HANDLE_FILE_INFORMATION console{};
    const HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
        GetFileInformationByHandle(handle, &console) && SameFile(info, console))
      return true;
  }
  return false;
}

enum class Kind { Absent, Replace, Direct };

// What the path names: no file yet, a disk file to replace (its attributes kept), or something
// to be written directly (a device, a directory, the console's own file).
Kind Classify(const std::string& host, DWORD& attributes) {
  const HANDLE file =
      CreateFileA(host.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Kind::Absent;
  Kind kind = Kind::Direct;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !IsConsoleFile(info)) {
    kind = Kind::Replace;
    attributes = info.dwFileAttributes;
  }
  CloseHandle(file);
  return kind;
}

// Opens the temporary file, empty, into handle. EBUSY when another writer holds it.
int OpenTemporary(const std::string& path, HANDLE& handle) {
  handle = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return Fail(code == ERROR_SHARING_VIOLATION ? EBUSY : detail::ErrnoFromWin32(code));
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return Fail(EEXIST);
  }
  if (!SetEndOfFile(handle)) {
    const int error = detail::ErrnoFromWin32(GetLastError());
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(handle);
    return Fail(error);
  }
  return 0;
}

// Renames the open file over target, replacing it, in one step.
bool RenameOver(HANDLE handle, const std::string& target) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(target.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  const std::wstring name = L"\\??\\";
  const int wide = MultiByteToWideChar(CP_ACP, 0, full, -1, nullptr, 0);
  if (wide <= 0) return false;
  std::vector<wchar_t> path(name.begin(), name.end());
  path.resize(name.size() + static_cast<std::size_t>(wide));
  MultiByteToWideChar(CP_ACP, 0, full, -1, path.data() + name.size(), wide);
  const std::size_t nameBytes = (path.size() - 1) * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, path.data(), nameBytes + sizeof(wchar_t));
  return SetFileInformationByHandle(handle, FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() { Abandon(); }

int FileReplacement::Begin(const char* dosPath) {
  Abandon();
  std::string host;
  if (int error = ResolvePath(dosPath, host)) return Fail(error);
  auto state = std::make_unique<State>();
  state->target = host;
  const Kind kind = Classify(host, state->attributes);

  if (kind == Kind::Direct) {
    state->stream = OpenShared(dosPath, "wb", Share::DenyWrite);
    if (state->stream == nullptr) return errno;
    state->direct = true;
    state_ = std::move(state);
    return 0;
  }

  std::size_t start = host.size();
  while (start > 0 && !IsSeparator(host[start - 1])) --start;
  const std::string name = host.substr(start);
  const std::string temporaryName = kTemporaryPrefix + name + kTemporarySuffix;
  if (name.empty() || temporaryName.size() > kNameMax) return Fail(ENAMETOOLONG);
  state->temporary = host.substr(0, start) + temporaryName;
  if (state->temporary.size() >= MAX_PATH) return Fail(ENAMETOOLONG);

  HANDLE handle = INVALID_HANDLE_VALUE;
  if (int error = OpenTemporary(state->temporary, handle)) return error;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  state->stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (state->stream == nullptr) {
    const int error = errno != 0 ? errno : EMFILE;
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
    if (fd >= 0)
      _close(fd);
    else
      CloseHandle(handle);
    return Fail(error);
  }
  state->handle = handle;
  state_ = std::move(state);
  return 0;
}

std::FILE* FileReplacement::stream() const { return state_ ? state_->stream : nullptr; }

bool FileReplacement::direct() const { return state_ && state_->direct; }

const char* FileReplacement::temporaryPath() const {
  return state_ && !state_->direct ? state_->temporary.c_str() : "";
}

int FileReplacement::Commit() {
  if (!state_) return 0;
  State& state = *state_;
  int error = 0;
  if (std::fflush(state.stream) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && std::ferror(state.stream)) error = EIO;
  if (state.direct) {
    if (std::fclose(state.stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    state_.reset();
    return error != 0 ? Fail(error) : 0;
  }
  if (error == 0 && !FlushFileBuffers(state.handle)) error = detail::ErrnoFromWin32(GetLastError());
  if (error == 0) {
    // The file in place is no longer hidden: it takes the attributes of the file it replaces.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = state.attributes != 0 ? state.attributes : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(state.handle, FileBasicInfo, &basic, sizeof basic);
    if (!RenameOver(state.handle, state.target)) error = detail::ErrnoFromWin32(GetLastError());
  }
  if (error != 0) {
    Abandon();
    return Fail(error);
  }
  std::fclose(state.stream);
  state_.reset();
  return 0;
}

// The temporary file is written through a handle of its own that gives no reading, so the
// comparison is not made here: a list is always put in place.
bool FileReplacement::SameAsTarget() { return false; }

void FileReplacement::Abandon() {
  if (!state_) return;
  // Deleted through the open handle, so the file deleted is this process's own.
  if (!state_->direct) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(state_->handle, FileDispositionInfo, &gone, sizeof gone);
  }
  std::fclose(state_->stream);
  state_.reset();
}

}  // namespace platform
