#include "text/letter_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cb {
namespace {

Text B(std::string_view bytes) { return Text(bytes); }

TEST(TextUpperLower, OnlyAsciiLettersChange) {
  EXPECT_EQ(TextUpper(B("abc\xD6\xD0\xCE\xC4")), B("ABC\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(TextLower(B("ABC\xD6\xD0\xCE\xC4")), B("abc\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(TextUpper("az@[`{AZ09"), "AZ@[`{AZ09");
  EXPECT_EQ(TextLower("AZ@[`{az09"), "az@[`{az09");
  EXPECT_EQ(TextUpper(""), "");
}

TEST(TextUpperLower, SecondBytesStayAsTheyAre) {
  EXPECT_EQ(TextLower(B("\xB0" "AB")), B("\xB0" "Ab"));
  EXPECT_EQ(TextUpper(B("\xB0" "ab")), B("\xB0" "aB"));
  EXPECT_EQ(TextUpper(B("a\xB0")), B("A\xB0"));  // a dangling byte stays
  EXPECT_EQ(TextLower(B("\xB0\xB0" "A")), B("\xB0\xB0" "a"));
}

// The lead bytes run from 0x80 to 0xFF: the letter after 0x7F changes, the
// one after 0x80 or 0xFF is a second byte and stays.
TEST(TextUpperLower, LeadBytesBeginAt0x80) {
  struct Case {
    std::string_view lower, upperOfLower, upper, lowerOfUpper;
  };
  const Case cases[] = {
      {"\x7F" "ab", "\x7F" "AB", "\x7F" "AB", "\x7F" "ab"},
      {"\x80" "ab", "\x80" "aB", "\x80" "AB", "\x80" "Ab"},
      {"\xFF" "ab", "\xFF" "aB", "\xFF" "AB", "\xFF" "Ab"},
      {"a\x80", "A\x80", "A\x80", "a\x80"},  // dangling at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lower);
    EXPECT_EQ(TextUpper(B(c.lower)), B(c.upperOfLower));
    EXPECT_EQ(TextLower(B(c.upper)), B(c.lowerOfUpper));
  }
}

}  // namespace
}  // namespace cb
