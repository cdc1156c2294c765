// What an answer says of a phone number: dialable with its cost, or not, and why.
#include "query/phone_answer.h"

#include <gtest/gtest.h>

namespace {

TEST(PhoneAnswer, ANumberWithoutDigitsIsNotDialable) {
  // The translation succeeds in each case, so only the digit test can make the answers differ.
  kestrel::Dialling translated;  // what the rules made of the text
  translated.dialable = "00Unpublished";
  translated.cost = 0;
  struct Case {
    const char* phone;
    bool dialable;
  };
  // One digit is enough: "1-800-FLOWERS" passes despite its letters, while an empty text holds
  // none.
  const Case cases[] = {
      {"-Unpublished-", false}, {"Unpublished", false},  {"", false}, {"-", false}, {"none", false},
      {"49-89-1234", true},     {"1-800-FLOWERS", true}, {"0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    EXPECT_EQ(query::HoldsDigit(c.phone), c.dialable);
    const query::PhoneAnswer answer =
        query::AnswerPhone(c.phone, kestrel::Result<kestrel::Dialling>(translated));
    EXPECT_EQ(answer.dialable.has_value(), c.dialable);
    EXPECT_EQ(answer.cost.has_value(), c.dialable);
    // The reason is empty exactly when there is a number to dial.
    EXPECT_EQ(answer.reason.empty(), c.dialable);
    if (c.dialable) {
      EXPECT_EQ(*answer.dialable, "00Unpublished");
      // A cost of 0 is a real cost; has_value, not the number, tells it from none.
      EXPECT_EQ(*answer.cost, 0);
    } else {
      EXPECT_EQ(answer.reason, "the phone number holds no digits");
    }
  }
}

TEST(PhoneAnswer, AFailedTranslationKeepsItsReason) {
  // A Result made from an Error holds no translation. The number has digits, so the answer gets
  // past the first test and takes its reason from the error.
  kestrel::Error error;
  error.meaning = "no rule for the number";
  const query::PhoneAnswer failed =
      query::AnswerPhone("49-89-1234", kestrel::Result<kestrel::Dialling>(error));
  EXPECT_FALSE(failed.dialable);
  EXPECT_FALSE(failed.cost);
  EXPECT_EQ(failed.reason, "no rule for the number");

  // Without the nodelist's country code nothing is dialable; the cost stands.
  kestrel::Dialling noCountry;
  // A nonzero cost shows that the translation's own value is passed on.
  noCountry.cost = 7;
  noCountry.noCountryCode = true;
  const query::PhoneAnswer answer =
      query::AnswerPhone("49-89-1234", kestrel::Result<kestrel::Dialling>(noCountry));
  EXPECT_FALSE(answer.dialable);
  EXPECT_EQ(answer.cost, 7);
  EXPECT_EQ(answer.reason, FrontDoorNode::ErrorMeaning(FrontDoorNode::NoCountryCode));
}

}  // namespace
