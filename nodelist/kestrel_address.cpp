// Addresses of the modern layer as text: "z:n/f.p".
#include <string>
#include <utility>

#include <kestrel/nodelist/kestrel.h>

namespace kestrel {
namespace {

// Converts addresses between text and numbers: Parse reads one decimal number per round, checks
// the separator after it against the form, and gives the filled fields or a refusal that quotes
// the text.
constexpr const char* kPartNames[] = {"zone", "net", "node", "point"};

// The shape each form asks for, for the refusal's wording.
const char* Shape(AddressForm form) {
  switch (form) {
    case AddressForm::Zone:
      return "a zone number";
    case AddressForm::Net:
      return "zone:net";
    case AddressForm::Node:
      return "zone:net/node";
    case AddressForm::Full:
      return "zone:net/node or zone:net/node.point";
  }
  return "";
}

// A refusal: a text that is no address has no library code.
Error Refusal(std::string meaning) {
  Error error;
  error.meaning = std::move(meaning);
  return error;
}

}  // namespace

Result<Address> Address::Parse(std::string_view text, AddressForm form) {
  const std::string quoted = "'" + std::string(text) + "'";
  const std::string notShape = quoted + " is not " + Shape(form);
  const std::size_t parts = form == AddressForm::Zone ? 1 : form == AddressForm::Net ? 2 : 3;
  const char separators[] = {':', '/', '.'};
  std::uint16_t numbers[4] = {};
  std::size_t at = 0;
  std::size_t count = 0;
  while (true) {
    const std::size_t first = at;
    unsigned long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Digits stop counting once value passes 65535, so a long run cannot overflow: "6553699"
      // stays at 65536 while at moves on, and the refusal shows the whole number.
      if (value <= 65535) value = value * 10 + static_cast<unsigned long>(text[at] - '0');
      ++at;
    }
    // No digit where a number must start: empty text, "2:" and "2:/5" all end here.
    if (at == first) return Refusal(notShape);
    if (value > 65535) {
      return Refusal(std::string(kPartNames[count]) + " number " +
                     std::string(text.substr(first, at - first)) + " in " + quoted +
                     " is out of range (0 to 65535)");
    }
    numbers[count++] = static_cast<std::uint16_t>(value);
    if (at == text.size()) break;
    const bool pointAllowed = form == AddressForm::Full && count == 3;
    // Only Full goes on after three numbers, to a '.'. With four read neither condition holds, so
    // numbers and separators are not indexed past their ends.
    if (count < parts || pointAllowed) {
      if (text[at] != separators[count - 1]) return Refusal(notShape);
      ++at;
      continue;
    }
    return Refusal(notShape);
  }
  // The text ended early: "2:240" as Node gives count 2 against parts 3. An omitted point is
  // accepted and stays 0.
  if (count < parts) return Refusal(notShape);
  return Address{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::string Address::ToString() const {
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node) + "." +
         std::to_string(point);
}

}  // namespace kestrel
