// What kestrel-query prints: aligned columns for a terminal, or one JSON object per line.
//
// Texts come from the nodelist in its DOS code page. They are converted to UTF-8, or with raw
// kept as bytes: in columns as they are, in JSON each byte as the character of the same number
// (U+0000 to U+00FF), since a JSON text must be UTF-8.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <kestrel/nodelist/kestrel.h>

namespace query {

class Printer {
 public:
  // flushes: Finish flushes out, so that the answer is out before the run's last checks. A
  // caller that flushes after each answer itself (--batch, after the answer's end) gives false.
  Printer(std::FILE* out, bool json, bool raw, int codePage, bool flushes = true);

  // The record of one system (node): every field, its status and hub, the dialable number and
  // cost (none, with the reason, for a phone number without digits or a failed translation).
  void Record(const kestrel::Node& node, const kestrel::Result<kestrel::Dialling>& dialling);
  // One entry of a walk or a name search: address, status, hub ("-" for none), sysop and system
  // name (the whole record in JSON, with dialling). Columns are aligned over all entries, so they
  // are printed by Finish.
  void Entry(const kestrel::Node& node, const kestrel::Result<kestrel::Dialling>* dialling);
  // Whether Entry prints the dialling of an entry (JSON does).
  bool EntriesDial() const { return json_; }
  // A translated phone number (dial).
  void Dialled(const std::string& number, const kestrel::Dialling& dialling);
  void Finish();

  // True once a write to the output failed (a full device, a closed pipe); the answer is then
  // incomplete. error() is the system's error number of the first failure.
  bool failed() const { return failed_; }
  int error() const { return error_; }

 private:
  void Check(bool written);
  std::string Text(const std::string& stored) const;
  void Line(const std::string& text);

  std::FILE* out_;
  bool json_;
  bool raw_;
  int codePage_;
  bool flushes_;
  std::vector<std::vector<std::string>> rows_;
  bool failed_ = false;
  int error_ = 0;
};

// Flushes out and checks it: 0, or the system's error number of a failed write or flush (EIO when
// the stream gives none).
int FlushOutput(std::FILE* out);

// Flushes and closes out once the answer is complete. Returns 0, or the system's error number
// of the failed write, flush or close (EIO when the stream gives none).
int CloseOutput(std::FILE* out);

}  // namespace query
