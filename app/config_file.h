// The configuration file: "Outbound" names the outbound file (the first such line counts),
// "System" exports one system, ';' after any blanks starts a comment, anything else is ignored.
//
// Keywords are matched in the first column only, without regard to ASCII case, as a prefix: the
// value is the rest of the line after the keyword and the blanks that follow it, cut at its first
// CR or LF. Trailing blanks stay; tabs are not blanks. Lines are read in pieces of at most 79
// characters, and each further piece of a longer line is a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "platform/replace_file.h"

constexpr std::size_t kLineField = 80;  // 79 characters and the NUL

// Replaces the first CR or LF of text by its end; true when it cut.
bool TrimLineEnd(char* text);

enum class LineKind { Comment, Outbound, System, Other };

// The kind of a configuration line; for Outbound and System lines *value is set to the start of
// the value within line.
LineKind ClassifyLine(const char* line, const char** value);

// What the line loop keeps between lines. The outbound file is written as a replacement (see
// platform/replace_file.h): its path keeps what it held until CloseOutbound puts the new list in
// place, and a run that ends any other way (a failure, destruction, a stop signal) leaves it so.
struct ConfigRun {
  ConfigRun() = default;
  ConfigRun(const ConfigRun&) = delete;
  ConfigRun& operator=(const ConfigRun&) = delete;
  ~ConfigRun();  // abandons an outbound file that was not closed

  char outboundPath[kLineField] = {};
  char systemValue[kLineField] = {};
  std::FILE* outbound = nullptr;  // the stream of replacement while it is open
  std::uint32_t processed = 0;
  platform::FileReplacement replacement;
  bool outboundTaken = false;  // USER lines have once been flushed into the outbound file
  bool exportFailed = false;   // set by the exporter: the run cannot go on (its own failure)
  bool unchanged = false;      // the new list was the one in place already: nothing was replaced
};

enum class LoopOutcome {
  Done,
  OutboundOpenFailed,   // errno tells why
  OutboundTooLong,      // the Outbound line goes on past its piece
  OutboundWriteFailed,  // a write to the outbound file failed; errno tells why
  OutboundIsConfig,     // the Outbound line names the configuration file itself
  OutboundBusy,         // another process is writing that outbound file
  ExportFailed,         // the exporter set run.exportFailed
  ConfigReadFailed,     // reading the configuration file failed; errno tells why
};

// Writes one system's lines into outbound and returns how many it wrote.
using SystemExporter = std::function<std::uint32_t(const char* systemValue, std::FILE* outbound)>;

// Runs the line loop over config. A UTF-8 byte-order mark at the start of the file is skipped.
// A read error is not taken as the end of the file: it stops the loop with ConfigReadFailed.
// Notices go to console. On any outcome but Done the loop stops
// at once; the outbound stream, if open, stays in run.outbound.
LoopOutcome RunConfigLoop(std::FILE* config, ConfigRun& run, const SystemExporter& exporter,
                          std::FILE* console);

// Puts the outbound file in place if one is open (flushed and synced first); false (errno set)
// when that or an earlier write failed, and the outbound path then keeps what it held.
bool CloseOutbound(ConfigRun& run);

// Deletes the outbound file being written, if any; the outbound path keeps what it held.
void AbandonOutbound(ConfigRun& run);
