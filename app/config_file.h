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

constexpr std::size_t kLineField = 80;  // 79 characters and the NUL

// Replaces the first CR or LF of text by its end; true when it cut.
bool TrimLineEnd(char* text);

enum class LineKind { Comment, Outbound, System, Other };

// The kind of a configuration line; for Outbound and System lines *value is set to the start of
// the value within line.
LineKind ClassifyLine(const char* line, const char** value);

// What the line loop keeps between lines.
struct ConfigRun {
  char outboundPath[kLineField] = {};
  char systemValue[kLineField] = {};
  std::FILE* outbound = nullptr;
  std::uint32_t processed = 0;
  bool outboundTaken = false;  // USER lines have once been flushed into the outbound file
};

enum class LoopOutcome {
  Done,
  OutboundOpenFailed,   // errno tells why
  OutboundTooLong,      // the Outbound line goes on past its piece
  OutboundWriteFailed,  // a write to the outbound file failed; errno tells why
};

// Writes one system's lines into outbound and returns how many it wrote.
using SystemExporter = std::uint32_t (*)(const char* systemValue, std::FILE* outbound);

// Runs the line loop over config. Notices go to console. On any outcome but Done the loop stops
// at once; the outbound stream, if open, stays in run.outbound.
LoopOutcome RunConfigLoop(std::FILE* config, ConfigRun& run, SystemExporter exporter,
                          std::FILE* console);

// Flushes, syncs and closes the outbound file if one is open; false (errno set) when one of those
// or an earlier write failed.
bool CloseOutbound(ConfigRun& run);
