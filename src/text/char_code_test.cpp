/*
 * Checks that TextCharCode reads bytes as signed 8-bit values and gives 0 outside the text, and
 * that TextFromCharCode keeps only the low byte.
 */
#include "text/char_code.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

namespace cb {
namespace {

TEST(TextCharCode, GivesSignedBytesAndZeroOutside) {
  const Text chinese(std::string_view("\xB0\xA1z"));
  // Reading 0xB0 as signed gives 0xB0 - 256 = -80; position 2 holds 0xA1, which gives -95.
  EXPECT_EQ(TextCharCode(chinese), -80);
  EXPECT_EQ(TextCharCode(chinese, 2), -95);
  EXPECT_EQ(TextCharCode(chinese, 3), 'z');
  EXPECT_EQ(TextCharCode(chinese, 0), 0);
  EXPECT_EQ(TextCharCode(chinese, 4), 0);
  // INT_MIN and INT_MAX probe the range check at both ends without overflow.
  EXPECT_EQ(TextCharCode(chinese, INT_MIN), 0);
  EXPECT_EQ(TextCharCode(chinese, INT_MAX), 0);
  EXPECT_EQ(TextCharCode(Text()), 0);
  EXPECT_EQ(TextCharCode(" x"), 32);
  EXPECT_EQ(TextCharCode(Text(std::string_view("\xFF"))), -1);
}

TEST(TextFromCharCode, KeepsTheLowByte) {
  EXPECT_EQ(TextFromCharCode(65), "A");
  EXPECT_EQ(TextFromCharCode(0), Text());
  // 256 has a zero low byte, so like 0 it yields the empty text.
  EXPECT_EQ(TextFromCharCode(256), Text());
  EXPECT_EQ(TextFromCharCode(256 + 66), "B");
  EXPECT_EQ(TextFromCharCode(-80), Text(std::string_view("\xB0")));
  EXPECT_EQ(TextFromCharCode(0xB0), Text(std::string_view("\xB0")));
}

}  // namespace
}  // namespace cb
