// kestrel-query --batch: many commands in one process, on a nodelist opened once.
//
// Standard input holds one command a line, with its arguments, as on the command line. A line is split into words as a POSIX shell splits simple words, without
// expansions of any kind:
//   - spaces and tabs separate words;
//   - 'single quotes' keep every character up to the next single quote as it is;
//   - "double quotes" keep every character up to the next unescaped double quote, where a
//     backslash before " \ $ or ` stands for that character and before any other is kept;
//   - outside quotes a backslash keeps the character after it as it is;
//   - quoted and unquoted parts that touch make one word (a'b c'd is the word "ab cd");
//   - an unquoted # at the start of a word begins a comment that runs to the line's end;
//   - a CR before the line end is dropped.
// The words are taken as the command line's are: the options of a command (--status, --key) go
// on its line, and "--" makes every later word an argument. The options of the whole batch
// (--setup, --nodelist, --system, --no-lock, --json, --raw, and --help, -h, --version, --batch)
// go on the command line only, so a line that gives one is refused, and so is a command line
// that gives --batch with a command's options. A line without words (empty, blanks, a comment) is
// skipped and gets no answer.
//
// Each other line gets one answer, in the order of the lines, and every answer ends with an
// empty line; standard output is flushed after it, so that a script can keep kestrel-query as a
// co-process and read one answer per command. The answer of a line that finds something is what
// the command prints when run alone: text, or with --json its JSON objects, one a line. A line
// that finds nothing, or that is refused, answers with one line instead (after the entries a walk
// printed before a damaged page stopped it):
//   text:  "kestrel-query: " and the message the command run alone writes on the error stream,
//          on one line: a usage problem without the hint that follows it, a nodelist error with
//          its two lines joined;
//   JSON:  {"error":"MESSAGE","exit":N}, N being the status the command run alone exits with.
// The batch's own exit status is the highest status of its lines: 0 when every line found what
// it asked (or there were none), 1 when one found nothing, 2 when one was refused, 11 when the
// nodelist failed a read. A line longer than kMaxLine bytes, or holding a NUL byte, is refused.
// Standard input that cannot be read ends the batch with a line on the error stream and status 3
// at least, as an answer that cannot be written does. The task lock file is held from before the
// first line to after the last.
#pragma once

#include <cstddef>
#include <cstdio>

#include <kestrel/nodelist/kestrel.h>
#include "query/options.h"

namespace query {

constexpr std::size_t kMaxLine = 4096;

// Answers the lines of in on out with the open nodelist, as the options and the code page say,
// until in ends or out fails; the batch's status.
int RunBatch(const Options& options, int codePage, kestrel::Nodelist& nodelist, std::FILE* in,
             std::FILE* out);

}  // namespace query
