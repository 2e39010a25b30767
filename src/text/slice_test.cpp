/*
 * Tests that TextLength, TextLeft, TextRight and TextMid count bytes, clamp counts and reject bad
 * positions. One SliceCase row checks all three slicing functions with the same count, and TextMid
 * also with its start. kTwoChinese holds two two-byte characters so the tests can show cuts
 * through the middle of one.
 */
#include "text/slice.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

namespace cb {
namespace {

// Two Chinese characters: 0xB0 0xA1 and 0xB0 0xA2.
const Text kTwoChinese(std::string_view("\xB0\xA1\xB0\xA2"));

TEST(TextLength, CountsBytesNotCharacters) {
  EXPECT_EQ(TextLength(Text()), 0);
  EXPECT_EQ(TextLength("abc"), 3);
  EXPECT_EQ(TextLength(kTwoChinese), 4);
}

struct SliceCase {
  const char* name;
  Text text;
  int start;  // TextMid only
  int count;
  Text left, right, mid;
};

// The negative and INT_MIN start rows are stopped by the start < 1 check before start is converted
// to size_t, so no huge offset arises. "mid runs past end" shows substr shortening a 5-byte
// request at position 6 to the single byte f.
TEST(TextSlices, ClampCountsAndPositions) {
  const SliceCase cases[] = {
      {"count above length", "abcdef", 1, 9, "abcdef", "abcdef", "abcdef"},
      {"count zero", "abcdef", 1, 0, "", "", ""},
      {"negative count", "abcdef", 1, -1, "", "", ""},
      {"mid start 0", "abcdef", 0, 3, "abc", "def", ""},
      {"mid start negative", "abcdef", -5, 3, "abc", "def", ""},
      {"mid runs past end", "abcdef", 6, 5, "abcde", "bcdef", "f"},
      {"mid start past end", "abcdef", 7, 1, "a", "f", ""},
      {"mid inside", "abcdef", 2, 3, "abc", "def", "bcd"},
      {"huge count", "abc", 2, INT_MAX, "abc", "abc", "bc"},
      {"empty text", "", 1, 3, "", "", ""},
      {"mid at INT_MIN", "abc", INT_MIN, 2, "ab", "bc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextLeft(c.text, c.count), c.left);
    EXPECT_EQ(TextRight(c.text, c.count), c.right);
    EXPECT_EQ(TextMid(c.text, c.start, c.count), c.mid);
  }
}

// Each result keeps a lone half of a character, because the slices never look at lead bytes.
TEST(TextSlices, MayCutATwoByteCharacter) {
  EXPECT_EQ(TextLeft(kTwoChinese, 1), Text(std::string_view("\xB0")));
  EXPECT_EQ(TextRight(kTwoChinese, 3), Text(std::string_view("\xA1\xB0\xA2")));
  EXPECT_EQ(TextMid(kTwoChinese, 2, 2), Text(std::string_view("\xA1\xB0")));
}

}  // namespace
}  // namespace cb
