#include "app/config_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/stop_signals.h"

namespace {

constexpr char kOutbound[] = "Outbound";
constexpr char kSystem[] = "System";

// The outbound stream's buffer: the USER lines of many systems go out in one write. One outbound
// file is open at a time.
constexpr std::size_t kOutboundBuffer = 65536;
char outboundBuffer[kOutboundBuffer];

bool StartsWithKeyword(const char* line, const char* keyword) {
  for (std::size_t i = 0; keyword[i] != '\0'; ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    char k = keyword[i];
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    if (c != k) return false;  // also stops at the end of a shorter line
  }
  return true;
}

const char* SkipBlanks(const char* text) {
  while (*text == ' ') ++text;
  return text;
}

// True when the piece just read ends before its line does: no line end in it, and what follows
// in the file is neither the end nor the line end (which is then read as a piece of its own).
bool LineGoesOn(const char* piece, std::FILE* config) {
  if (std::strpbrk(piece, "\r\n") != nullptr) return false;
  const int next = std::fgetc(config);
  if (next == EOF) return false;
  std::ungetc(next, config);
  return next != '\r' && next != '\n';
}

// Copies at most capacity - 1 characters of value and ends them with a NUL.
void CopyValue(char* destination, std::size_t capacity, const char* value) {
  const std::size_t length = std::min(std::strlen(value), capacity - 1);
  std::memcpy(destination, value, length);
  destination[length] = '\0';
}

// errno for a failed write when the stream left none.
int WriteErrorNumber() { return errno != 0 ? errno : EIO; }

// Starts the outbound file; a stop from now on deletes its temporary file.
LoopOutcome OpenOutbound(const char* value, bool cut, std::FILE* config, ConfigRun& run) {
  if (cut) {
    errno = ENAMETOOLONG;
    return LoopOutcome::OutboundTooLong;
  }
  std::snprintf(run.outboundPath, sizeof run.outboundPath, "%s", value);
  TrimLineEnd(run.outboundPath);
  if (platform::IsSameFile(config, run.outboundPath)) return LoopOutcome::OutboundIsConfig;
  int error = 0;
  {
    const platform::StopSignalHold hold;
    error = run.replacement.Begin(run.outboundPath);
    if (error == 0) {
      platform::DeleteWhenStopped(platform::StopFile::Temporary, run.replacement.temporaryPath());
      run.outbound = run.replacement.stream();
      std::setvbuf(run.outbound, outboundBuffer, _IOFBF, kOutboundBuffer);
    }
  }
  errno = error;
  if (error == EBUSY) return LoopOutcome::OutboundBusy;
  return error == 0 ? LoopOutcome::Done : LoopOutcome::OutboundOpenFailed;
}

LoopOutcome ExportOne(const char* value, ConfigRun& run, const SystemExporter& exporter) {
  CopyValue(run.systemValue, sizeof run.systemValue, value);
  TrimLineEnd(run.systemValue);
  errno = 0;
  const std::uint32_t written = exporter(run.systemValue, run.outbound);
  if (run.exportFailed) return LoopOutcome::ExportFailed;
  run.processed += written;
  // The lines stay in the stream's buffer; a failed write of it marks the stream. Until lines
  // have once reached the file they are flushed at once, so that a file that takes no writes at
  // all (a full device, a size limit) stops the run at its first system.
  bool failed = std::ferror(run.outbound) != 0;
  if (!failed && !run.outboundTaken && written > 0) {
    failed = std::fflush(run.outbound) != 0;
    run.outboundTaken = !failed;
  }
  if (!failed) return LoopOutcome::Done;
  errno = WriteErrorNumber();
  return LoopOutcome::OutboundWriteFailed;
}

LoopOutcome HandleLine(const char* line, bool cut, std::FILE* config, ConfigRun& run,
                       const SystemExporter& exporter, std::FILE* console) {
  const char* value = nullptr;
  switch (ClassifyLine(line, &value)) {
    case LineKind::Outbound:
      if (run.outbound != nullptr) {
        std::fputs("\nOutbound file already declared. New path ignored.", console);
        return LoopOutcome::Done;
      }
      return OpenOutbound(value, cut, config, run);
    case LineKind::System:
      if (run.outbound == nullptr) {
        std::fputs("\nSystem before Outbound, or file could not be opened", console);
        return LoopOutcome::Done;
      }
      if (cut) {
        std::fprintf(console, "\nSystem line longer than %zu characters ignored", kLineField - 1);
        return LoopOutcome::Done;
      }
      return ExportOne(value, run, exporter);
    case LineKind::Comment:
    case LineKind::Other:
      return LoopOutcome::Done;
  }
  return LoopOutcome::Done;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Reads the first piece of the file into line (kLineField bytes) as fgets does, without a
// byte-order mark at its start: the piece is then filled up from the file, so that it holds as
// many characters of the line as any other piece.
char* ReadFirstPiece(char* line, std::FILE* config) {
  if (std::fgets(line, static_cast<int>(kLineField), config) == nullptr) return nullptr;
  const std::size_t mark = sizeof kByteOrderMark - 1;
  if (std::strncmp(line, kByteOrderMark, mark) != 0) return line;
  std::size_t length = std::strlen(line) - mark;
  std::memmove(line, line + mark, length + 1);
  if (std::strchr(line, '\n') != nullptr) return line;
  if (std::fgets(line + length, static_cast<int>(kLineField - length), config) == nullptr) {
    line[length] = '\0';  // fgets leaves it alone at the end of the file; not on an error
  }
  return line;
}

}  // namespace

bool TrimLineEnd(char* text) {
  char* end = std::strpbrk(text, "\r\n");
  if (end == nullptr) return false;
  *end = '\0';
  return true;
}

LineKind ClassifyLine(const char* line, const char** value) {
  if (*SkipBlanks(line) == ';') return LineKind::Comment;
  if (StartsWithKeyword(line, kOutbound)) {
    *value = SkipBlanks(line + sizeof kOutbound - 1);
    return LineKind::Outbound;
  }
  if (StartsWithKeyword(line, kSystem)) {
    *value = SkipBlanks(line + sizeof kSystem - 1);
    return LineKind::System;
  }
  return LineKind::Other;
}

LoopOutcome RunConfigLoop(std::FILE* config, ConfigRun& run, const SystemExporter& exporter,
                          std::FILE* console) {
  char line[kLineField];
  errno = 0;
  char* piece = ReadFirstPiece(line, config);
  while (piece != nullptr && std::ferror(config) == 0) {
    const bool cut = LineGoesOn(line, config);
    if (std::ferror(config) != 0) break;
    const LoopOutcome outcome = HandleLine(line, cut, config, run, exporter, console);
    if (outcome != LoopOutcome::Done) return outcome;
    errno = 0;
    piece = std::fgets(line, static_cast<int>(sizeof line), config);
  }
  if (std::ferror(config) == 0) return LoopOutcome::Done;
  // The lines after the failed read are unknown: what was read must not stand for the file.
  if (errno == 0) errno = EIO;
  return LoopOutcome::ConfigReadFailed;
}

ConfigRun::~ConfigRun() { AbandonOutbound(*this); }

bool CloseOutbound(ConfigRun& run) {
  if (run.outbound == nullptr) return true;
  if (std::ferror(run.outbound) != 0) {
    const int error = WriteErrorNumber();
    AbandonOutbound(run);
    errno = error;
    return false;
  }
  // A list byte for byte the one in place is not written again: the file keeps its inode and
  // times, and the run spares the sync and the rename.
  errno = 0;
  if (std::fflush(run.outbound) != 0) {
    const int error = errno != 0 ? errno : EIO;
    AbandonOutbound(run);
    errno = error;
    return false;
  }
  if (run.replacement.SameAsTarget()) {
    AbandonOutbound(run);
    run.unchanged = true;
    return true;
  }
  // Held, so that a stop cannot fall between the list put in place and its temporary name
  // forgotten: the handler would delete whatever next holds that name.
  int error = 0;
  {
    const platform::StopSignalHold hold;
    errno = 0;
    error = run.replacement.Commit();
    platform::DeleteWhenStopped(platform::StopFile::Temporary, nullptr);
    run.outbound = nullptr;
  }
  errno = error;
  return error == 0;
}

void AbandonOutbound(ConfigRun& run) {
  const platform::StopSignalHold hold;
  platform::DeleteWhenStopped(platform::StopFile::Temporary, nullptr);
  run.replacement.Abandon();
  run.outbound = nullptr;
}
