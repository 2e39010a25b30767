/*
 * Table-driven tests that pin how TextToInteger reads a leading decimal and how IntegerToText,
 * DoubleToText and HexText write numbers. Each case table is looped under SCOPED_TRACE, so a
 * failure names its case. The expectations follow the header's rules: forms are folded before
 * whitespace is skipped, the result is 0 when no digit comes right after the optional sign, and
 * values wrap at 32 bits.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

namespace cb {
namespace {

// B builds a Text from raw bytes through std::string_view, so a case can hold bytes above 0x7F
// next to plain literals.
Text B(std::string_view bytes) { return Text(bytes); }

TEST(TextToInteger, ReadsLeadingDecimal) {
  struct Case {
    const char* name;
    Text text;
    std::int32_t expected;
  };
  // The wrap rows trace the modulo-2^32 rule. 4294967297 is 2^32 + 1, so 1 remains. 2147483648 is
  // 2^31 and reads as INT_MIN. 99999999999 minus 23 * 2^32 leaves 1215752191. -4294967295 negates
  // 2^32 - 1 and leaves 1. A sign followed by a space, or two signs, gives 0 because digits must
  // follow the sign at once.
  const Case cases[] = {
      {"leading space", " 42", 42},
      {"trailing junk", "-7x", -7},
      {"plus", "+5", 5},
      {"sign then space", "- 5", 0},
      {"letters", "abc", 0},
      {"empty", "", 0},
      {"port", "81x", 81},
      {"leading tab and CR LF", "\t\r\n 12", 12},
      {"two signs", "--1", 0},
      {"full-width digits", B("\xA3\xB1\xA3\xB2\xA3\xB3"), 123},
      {"full-width minus and space", B("\xA1\xA1\xA3\xAD" "4"), -4},
      {"full-width plus", B("\xA3\xAB" "9"), 9},
      {"other two-byte stops", B("1\xB0\xB1" "2"), 1},
      {"dangling byte dropped", B("1\xB0"), 1},
      {"0xA3 with an ASCII second byte is no digit", B("\xA3" "12"), 0},
      {"int max", "2147483647", INT_MAX},
      {"int min", "-2147483648", INT_MIN},
      {"wraps past int max", "2147483648", INT_MIN},
      {"wraps modulo 2^32", "4294967297", 1},
      {"long wrap", "99999999999", 1215752191},
      {"negative wrap", "-4294967295", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextToInteger(c.text), c.expected);
  }
}

TEST(IntegerToText, Decimal) {
  EXPECT_EQ(IntegerToText(0), "0");
  EXPECT_EQ(IntegerToText(16), "16");
  EXPECT_EQ(IntegerToText(-7), "-7");
  EXPECT_EQ(IntegerToText(INT_MIN), "-2147483648");
  EXPECT_EQ(IntegerToText(INT_MAX), "2147483647");
}

TEST(DoubleToText, ThirteenDigitsAndThreeDigitExponent) {
  struct Case {
    double value;
    Text expected;
  };
  const Case cases[] = {
      {3.0, "3"},          {0.5, "0.5"},       {-2.0, "-2"},           {1e13, "1e+013"},
      {0.0001, "0.0001"},  {0.00001, "1e-005"}, {1.5e-5, "1.5e-005"},  {0.0, "0"},
      {1e12, "1000000000000"}, {9999999999999.0, "9999999999999"},   {1e100, "1e+100"},
      {1.25e-300, "1.25e-300"}, {0.1, "0.1"},   {1.0 / 3.0, "0.3333333333333"},
      {-1e-5, "-1e-005"},  {123456789.125, "123456789.125"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DoubleToText(c.value), c.expected);
  }
}

// HexText prints the unsigned 32-bit pattern of the value, so -1 shows eight F digits and INT_MIN
// shows 80000000.
TEST(HexText, UpperCaseWithoutLeadingZeros) {
  EXPECT_EQ(HexText(15), "F");
  EXPECT_EQ(HexText(16), "10");
  EXPECT_EQ(HexText(10), "A");
  EXPECT_EQ(HexText(255), "FF");
  EXPECT_EQ(HexText(0), "0");
  EXPECT_EQ(HexText(-1), "FFFFFFFF");
  EXPECT_EQ(HexText(INT_MIN), "80000000");
}

}  // namespace
}  // namespace cb
