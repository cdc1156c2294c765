/*
 * Decides whether a phone number can be dialled, testing for digits first, then for a failed
 * translation, then for a missing country code.
 */
#include "query/phone_answer.h"

#include <algorithm>

namespace query {

bool HoldsDigit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PhoneAnswer AnswerPhone(std::string_view phone,
                        const kestrel::Result<kestrel::Dialling>& dialling) {
  PhoneAnswer answer;
  if (!HoldsDigit(phone)) {
    answer.reason = "the phone number holds no digits";
    return answer;
  }
  if (!dialling) {
    answer.reason = dialling.error().Message();
    return answer;
  }
  // Set before the country code is tested, so the cost stands even without a dialable number.
  answer.cost = dialling->cost;
  if (dialling->noCountryCode) {
    answer.reason = FrontDoorNode::ErrorMeaning(FrontDoorNode::NoCountryCode);
    return answer;
  }
  answer.dialable = dialling->dialable;
  return answer;
}

}  // namespace query
