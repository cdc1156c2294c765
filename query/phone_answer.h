// What an answer says of a system's phone number. A number that holds no digit, such as
// "-Unpublished-" or "Unpublished", cannot be dialled, whatever the dialling rules make of it:
// the answer then gives no dialable number and no cost, and says why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <kestrel/nodelist/kestrel.h>

namespace query {

// True when the text holds at least one of the digits 0 to 9.
bool HoldsDigit(std::string_view text);

struct PhoneAnswer {
  std::optional<std::string> dialable;  // none: the number cannot be dialled
  std::optional<std::int16_t> cost;     // none: the number cannot be dialled or translated
  std::string reason;                   // empty, or why there is no dialable number or no cost
};

// The answer for a phone number and the translation the nodelist's rules gave it (or the error
// that stopped the translation).
PhoneAnswer AnswerPhone(std::string_view phone,
                        const kestrel::Result<kestrel::Dialling>& dialling);

}  // namespace query
