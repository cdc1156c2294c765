#include "query/output.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include <kestrel/platform/text_conversion.h>

namespace query {
namespace {

// Each byte as the character of the same number, in UTF-8.
std::string BytesAsCharacters(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// The width of a text on a terminal: its characters, not its bytes (UTF-8 unless raw).
std::size_t Width(const std::string& text, bool raw) {
  if (raw) return text.size();
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string CostText(const kestrel::Result<kestrel::Dialling>& dialling) {
  return dialling ? std::to_string(dialling->cost) : "none";
}

// The dialable number, empty when the translation failed.
std::string Dialable(const kestrel::Result<kestrel::Dialling>* dialling) {
  return dialling != nullptr && *dialling ? (*dialling)->dialable : "";
}

}  // namespace

Printer::Printer(std::FILE* out, bool json, bool raw, int codePage)
    : out_(out), json_(json), raw_(raw), codePage_(codePage) {}

std::string Printer::Text(const std::string& stored) const {
  if (raw_) return json_ ? BytesAsCharacters(stored) : stored;
  std::string utf8;
  if (platform::CodePageToUtf8(codePage_, stored, utf8)) return utf8;
  return BytesAsCharacters(stored);
}

void Printer::Check(bool written) {
  if (written || failed_) return;
  failed_ = true;
  error_ = errno != 0 ? errno : EIO;
}

void Printer::Line(const std::string& text) {
  if (failed_) return;  // the answer is broken off: nothing after the failure is written
  errno = 0;
  Check(std::fwrite(text.data(), 1, text.size(), out_) == text.size() &&
        std::fputc('\n', out_) != EOF);
}

void Printer::Record(const kestrel::Node& node,
                     const kestrel::Result<kestrel::Dialling>& dialling) {
  if (json_) {
    Entry(node, &dialling);
    return;
  }
  const std::pair<const char*, std::string> fields[] = {
      {"Address", node.address.ToString()}, {"System", Text(node.system)},
      {"Location", Text(node.location)},    {"Sysop", Text(node.sysop)},
      {"Phone", Text(node.phone)},          {"Speed", std::to_string(node.speed)},
      {"Flags", Text(node.flags)},          {"Dialable", Text(Dialable(&dialling))},
      {"Cost", CostText(dialling)},
  };
  for (const auto& [label, value] : fields) {
    Line(std::string(label) + ":" + std::string(10 - std::char_traits<char>::length(label), ' ') +
         value);
  }
}

void Printer::Entry(const kestrel::Node& node,
                    const kestrel::Result<kestrel::Dialling>* dialling) {
  if (!json_) {
    rows_.push_back({node.address.ToString(), Text(node.sysop), Text(node.system)});
    return;
  }
  nlohmann::json object = {
      {"address", node.address.ToString()},
      {"system", Text(node.system)},
      {"location", Text(node.location)},
      {"sysop", Text(node.sysop)},
      {"phone", Text(node.phone)},
      {"speed", node.speed},
      {"flags", Text(node.flags)},
      {"dialable", Text(Dialable(dialling))},
      {"cost", nullptr},
  };
  if (dialling != nullptr && *dialling) object["cost"] = (*dialling)->cost;
  Line(object.dump());
}

void Printer::Dialled(const std::string& number, const kestrel::Dialling& dialling) {
  if (json_) {
    const nlohmann::json object = {
        {"number", Text(number)}, {"dialable", Text(dialling.dialable)}, {"cost", dialling.cost}};
    Line(object.dump());
    return;
  }
  Line("Number:   " + Text(number));
  Line("Dialable: " + Text(dialling.dialable));
  Line("Cost:     " + std::to_string(dialling.cost));
}

void Printer::Finish() {
  std::vector<std::size_t> widths;
  for (const auto& row : rows_) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], Width(row[i], raw_));
    }
  }
  for (const auto& row : rows_) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - Width(row[i], raw_) + 2, ' ');
    }
    Line(line);
  }
  rows_.clear();
  if (failed_) return;
  errno = 0;
  Check(std::fflush(out_) == 0);
}

int CloseOutput(std::FILE* out) {
  errno = 0;
  int error = 0;
  if (std::fflush(out) != 0 || std::ferror(out) != 0) error = errno != 0 ? errno : EIO;
  errno = 0;
  if (std::fclose(out) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

}  // namespace query
