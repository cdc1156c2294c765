/*
 * Turns nodes and translated phone numbers into text and writes them to one stream. JSON objects
 * and labelled records go straight to Line, while the column rows of a walk wait in rows_ until
 * Finish knows their widths, so Finish must follow the last entry. The first failed write sets
 * failed_, and later calls of Line then do nothing. The two functions at the end flush or close a
 * stream outside any Printer.
 */
#include "query/output.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include <kestrel/platform/text_conversion.h>
#include "platform/console_text.h"
#include "query/fido_address.h"
#include "query/phone_answer.h"

namespace query {
namespace {

// Each byte as the character of the same number, in UTF-8.
std::string BytesAsCharacters(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      // A byte from 0x80 up becomes two: 0x94 gives 0xC2 0x94, the UTF-8 form of U+0094.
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
    // Continuation bytes have the form 10xxxxxx and are not counted, so 0xC3 0xB6 is one character
    // wide.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string CostText(const std::optional<std::int16_t>& cost) {
  return cost ? std::to_string(*cost) : "none";
}

std::string StatusText(const kestrel::Node& node) { return FrontDoorNode::StatusName(node.status); }

// The hub's address, or text when the node has none.
std::string HubText(const kestrel::Node& node, const char* none) {
  return node.hub ? FidoAddress(*node.hub) : none;
}

}  // namespace

Printer::Printer(std::FILE* out, bool json, bool raw, int codePage, bool flushes)
    : out_(out), json_(json), raw_(raw), codePage_(codePage), flushes_(flushes) {}

std::string Printer::Text(const std::string& stored) const {
  if (raw_) return json_ ? BytesAsCharacters(stored) : stored;
  std::string utf8;
  // When the conversion fails, the bytes are widened as for raw JSON, so the text is still valid
  // UTF-8.
  if (platform::CodePageToUtf8(codePage_, stored, utf8)) return utf8;
  return BytesAsCharacters(stored);
}

void Printer::Check(bool written) {
  if (written || failed_) return;
  failed_ = true;
  // EIO stands in when errno is zero, so error() is nonzero after a failure.
  error_ = errno != 0 ? errno : EIO;
}

void Printer::Line(const std::string& text) {
  if (failed_) return;  // the answer is broken off: nothing after the failure is written
  // Cleared first, because a successful call may leave an old errno behind that Check would then
  // report.
  errno = 0;
  // UTF-8 (unless raw columns, which are the stored bytes) goes to a Windows console its own way.
  if (!(raw_ && !json_) && platform::WriteToConsole(out_, text + "\n")) return;
  // A short write of the text skips the newline. On a buffered stream a full device may show only
  // at a later flush.
  Check(std::fwrite(text.data(), 1, text.size(), out_) == text.size() &&
        std::fputc('\n', out_) != EOF);
}

void Printer::Record(const kestrel::Node& node,
                     const kestrel::Result<kestrel::Dialling>& dialling) {
  if (json_) {
    Entry(node, &dialling);
    return;
  }
  const PhoneAnswer phone = AnswerPhone(node.phone, dialling);
  const std::string dialable =
      phone.dialable ? Text(*phone.dialable) : "none (" + phone.reason + ")";
  const std::pair<const char*, std::string> fields[] = {
      {"Address", FidoAddress(node.address)},
      {"Status", StatusText(node)},
      {"Hub", HubText(node, "none")},
      {"System", Text(node.system)},
      {"Location", Text(node.location)},
      {"Sysop", Text(node.sysop)},
      {"Phone", Text(node.phone)},
      {"Speed", std::to_string(node.speed)},
      {"Flags", Text(node.flags)},
      {"Dialable", dialable},
      {"Cost", CostText(phone.cost)},
  };
  for (const auto& [label, value] : fields) {
    // Values start at column 12: "Hub" and its colon get 7 blanks, "Dialable" gets 2. A label of
    // more than 10 characters would wrap the unsigned subtraction.
    Line(std::string(label) + ":" + std::string(10 - std::char_traits<char>::length(label), ' ') +
         value);
  }
}

void Printer::Entry(const kestrel::Node& node,
                    const kestrel::Result<kestrel::Dialling>* dialling) {
  if (!json_) {
    rows_.push_back({FidoAddress(node.address), StatusText(node), HubText(node, "-"),
                     Text(node.sysop), Text(node.system)});
    return;
  }
  // A walk's entry carries its dialling when it was asked for (JSON asks).
  const PhoneAnswer phone = dialling != nullptr ? AnswerPhone(node.phone, *dialling) : PhoneAnswer{};
  // The fields that can be missing start as null, so each object has the same keys.
  nlohmann::json object = {
      {"address", FidoAddress(node.address)},
      {"status", StatusText(node)},
      {"hub", nullptr},
      {"system", Text(node.system)},
      {"location", Text(node.location)},
      {"sysop", Text(node.sysop)},
      {"phone", Text(node.phone)},
      {"speed", node.speed},
      {"flags", Text(node.flags)},
      {"dialable", nullptr},
      {"cost", nullptr},
      {"reason", nullptr},
  };
  if (node.hub) object["hub"] = FidoAddress(*node.hub);
  if (phone.dialable) object["dialable"] = Text(*phone.dialable);
  // Tested apart from dialable: without a country code the cost stands while dialable stays null.
  if (phone.cost) object["cost"] = *phone.cost;
  if (!phone.reason.empty()) object["reason"] = phone.reason;
  // Called without an indent, dump gives a single line. It throws on invalid UTF-8, so stored
  // texts must pass through Text first.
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

// The first pass finds the widest cell of each column, the second pads to it. With JSON there are
// no rows and only the flush is left.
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
      // If the widest address is "2:250/101" (9), "2:250/0" (7) gets 9 - 7 + 2 = 4 blanks. The
      // last column gets none.
      if (i + 1 < row.size()) line += std::string(widths[i] - Width(row[i], raw_) + 2, ' ');
    }
    Line(line);
  }
  // Without this, a second Finish would print the same rows again.
  rows_.clear();
  if (failed_ || !flushes_) return;
  errno = 0;
  Check(std::fflush(out_) == 0);
}

int FlushOutput(std::FILE* out) {
  errno = 0;
  // ferror catches an earlier failed write that this flush itself may not report.
  if (std::fflush(out) != 0 || std::ferror(out) != 0) return errno != 0 ? errno : EIO;
  return 0;
}

int CloseOutput(std::FILE* out) {
  errno = 0;
  int error = 0;
  if (std::fflush(out) != 0 || std::ferror(out) != 0) error = errno != 0 ? errno : EIO;
  errno = 0;
  // Closes the stream even after a failed flush, but the earlier error is the one returned. The
  // stream must not be used afterwards.
  if (std::fclose(out) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

}  // namespace query
