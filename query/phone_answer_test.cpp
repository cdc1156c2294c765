// What an answer says of a phone number: dialable with its cost, or not, and why.
#include "query/phone_answer.h"

#include <gtest/gtest.h>

namespace {

TEST(PhoneAnswer, ANumberWithoutDigitsIsNotDialable) {
  kestrel::Dialling translated;  // what the rules made of the text
  translated.dialable = "00Unpublished";
  translated.cost = 0;
  struct Case {
    const char* phone;
    bool dialable;
  };
  const Case cases[] = {
      {"-Unpublished-", false}, {"Unpublished", false},  {"", false}, {"-", false}, {"none", false},
      {"49-89-1234", true},     {"1-800-FLOWERS", true}, {"0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    EXPECT_EQ(query::HoldsDigit(c.phone), c.dialable);
    const query::PhoneAnswer answer = query::AnswerPhone(c.phone, translated);
    EXPECT_EQ(answer.dialable.has_value(), c.dialable);
    EXPECT_EQ(answer.cost.has_value(), c.dialable);
    EXPECT_EQ(answer.reason.empty(), c.dialable);
    if (c.dialable) {
      EXPECT_EQ(*answer.dialable, "00Unpublished");
      EXPECT_EQ(*answer.cost, 0);
    } else {
      EXPECT_EQ(answer.reason, "the phone number holds no digits");
    }
  }
}

TEST(PhoneAnswer, AFailedTranslationKeepsItsReason) {
  kestrel::Dialling failed;
  failed.dialable = "49-89-1234";
  failed.problem = kestrel::Error{};
  failed.problem->meaning = "no rule for the number";
  const query::PhoneAnswer answer = query::AnswerPhone("49-89-1234", failed);
  EXPECT_EQ(answer.dialable, "49-89-1234");
  EXPECT_FALSE(answer.cost);
  EXPECT_EQ(answer.reason, "no rule for the number");
}

}  // namespace
