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

}  // namespace
}  // namespace cb
