/*
 * Checks that TextCompare returns -1, 0 or 1 by byte order and length, and that TextConcat joins
 * any mix of Text values and literals, including two-byte characters.
 */
#include "text/compare.h"

#include <gtest/gtest.h>

#include <string_view>

#include "base/concat.h"

namespace cb {
namespace {

TEST(TextCompare, OrdersUnsignedBytesAndPrefixes) {
  struct Case {
    Text a, b;
    int expected;
  };
  // When one text is a prefix of the other, the shorter sorts first. The high bytes sort after
  // 'z', so bytes compare unsigned.
  const Case cases[] = {
      {Text(), "", 0},
      {"a", "b", -1},
      {"b", "a", 1},
      {"ab", "a", 1},
      {"a", "ab", -1},
      {"abc", "abc", 0},
      {Text(std::string_view("\xB0")), "z", 1},  // 0xB0 is above every ASCII byte
      {"z", Text(std::string_view("\xB0\xA1")), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    EXPECT_EQ(TextCompare(c.a, c.b), c.expected);
  }
}

TEST(TextConcat, JoinsTextsAndLiterals) {
  const Text a = "ab";
  const Text chinese(std::string_view("\xD6\xD0"));
  EXPECT_EQ(TextConcat(), Text());
  EXPECT_EQ(TextConcat(Text(), Text()), Text());
  EXPECT_EQ(TextConcat(a), a);
  EXPECT_EQ(TextConcat(a, "\r\n", Text(), chinese, "x"),
            Text(std::string_view("ab\r\n\xD6\xD0x")));
}

}  // namespace
}  // namespace cb
