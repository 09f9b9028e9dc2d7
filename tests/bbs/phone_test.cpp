#include "bbs/phone.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

using testing_support::Cp;

namespace {

struct PhoneCase {
  const char* input;
  const char* expected;
};

TEST(FormatPhone, PutsTheLeadingNumberIntoItsLayout) {
  const PhoneCase cases[] = {
      {"(095) 123-45-67", "123-4567"},
      {"095 1234567", "123-4567"},
      {"8-095-123-45-67", "123-4567"},
      {"(096) 123-45-67", "(096) 123-4567"},
      {"7 096 123 45 67", "(096) 123-4567"},
      {"123-45-67", "123-4567"},
      {"123-4567, 123-4568", "123-4567"},
      {"(0962) 12-34", "(096) 212-34"},
      {"12-34-56", "123456"},
      {"1234-5678-9012", "(234) 567-8901"},
      {"+7 (095) 123-45-67", ""},
      {"BBS 123-45-67", ""},
      {"", ""},
      // An 8-digit number keeps a leading 095: only ten digits are tested for it.
      {"095-123-45", "(095) 123-45"},
      // Nine digits and short numbers come back as collected.
      {"12-345-67-89", "123456789"},
      {"1", "1"},
      // Eleven digits with 095 after the first: the first goes, then the area code.
      {"80951234567", "123-4567"},
      // The number ends at the first other character, also right after its last digit.
      {"(095)123-45-67/V.34", "123-4567"},
      {"123-45-67.", "123-4567"},
      // Separators alone give no digits.
      {" ( ) - ", ""},
  };
  for (const PhoneCase& c : cases) EXPECT_EQ(bbs::FormatPhone(c.input), c.expected) << "input: " << c.input;
}

TEST(FormatPhone, StopsAtARussianLetter) {
  EXPECT_EQ(bbs::FormatPhone(Cp("123-45-67 доб. 2")), "123-4567");
  EXPECT_EQ(bbs::FormatPhone(Cp("тел. 123-45-67")), "");
}

TEST(PhoneHelpers, DigitsOnlyAndReplaceChar) {
  EXPECT_EQ(bbs::DigitsOnly("(096) 123-4567"), "0961234567");
  EXPECT_EQ(bbs::DigitsOnly("ATDP|"), "");
  EXPECT_EQ(bbs::DigitsOnly(""), "");
  EXPECT_EQ(bbs::ReplaceChar("ATZ|ATDP123|", '|', '\r'), "ATZ\rATDP123\r");
  EXPECT_EQ(bbs::ReplaceChar("ATDP", '|', '\r'), "ATDP");
  EXPECT_EQ(bbs::ReplaceChar("", '|', '\r'), "");
}

}  // namespace
