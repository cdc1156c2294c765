// What kestrel-query prints: aligned columns for a terminal, or one JSON object per line.
//
// Texts come from the nodelist in its DOS code page. They are converted to UTF-8, or with raw
// kept as bytes: in columns as they are, in JSON each byte as the character of the same number
// (U+0000 to U+00FF), since a JSON text must be UTF-8.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "nodelist/kestrel.h"

namespace query {

class Printer {
 public:
  Printer(std::FILE* out, bool json, bool raw, int codePage);

  // The record of one system (node): every field, its status and hub, the dialable number and
  // cost (none for a phone number without digits, with the reason).
  void Record(const kestrel::Node& node);
  // One entry of a walk or a name search: address, status, hub ("-" for none), sysop and system
  // name (the whole record in JSON). Columns are aligned over all entries, so they are printed by
  // Finish.
  void Entry(const kestrel::Node& node);
  // A translated phone number (dial).
  void Dialled(const std::string& number, const kestrel::Dialling& dialling);
  void Finish();

 private:
  std::string Text(const std::string& stored) const;
  void Line(const std::string& text);

  std::FILE* out_;
  bool json_;
  bool raw_;
  int codePage_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace query
