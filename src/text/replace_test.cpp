#include "text/replace.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

namespace cb {
namespace {

struct ReplaceCase {
  const char* name;
  Text text, pattern, replacement;
  std::optional<int> start, count;
  bool matchCase;
  Text expected;
};

TEST(TextReplace, StartCountAndCase) {
  const std::nullopt_t none = std::nullopt;
  const ReplaceCase cases[] = {
      {"all", "aXbXc", "X", "-", none, none, true, "a-b-c"},
      {"count 1", "aXbXc", "X", "-", none, 1, true, "a-bXc"},
      {"start 3", "aXbXc", "X", "-", 3, none, true, "aXb-c"},
      {"start on the match", "aXbXc", "X", "-", 2, none, true, "a-b-c"},
      {"start 9 leaves the text", "aXbXc", "X", "-", 9, none, true, "aXbXc"},
      {"start INT_MAX", "aXbXc", "X", "-", INT_MAX, none, true, "aXbXc"},
      {"start 0 acts as 1", "aXbXc", "X", "-", 0, none, true, "a-b-c"},
      {"start INT_MIN acts as 1", "aXbXc", "X", "-", INT_MIN, none, true, "a-b-c"},
      {"count 0", "aXbXc", "X", "-", none, 0, true, "aXbXc"},
      {"negative count is all", "aXbXc", "X", "-", none, -1, true, "a-b-c"},
      {"count beyond matches", "aXbXc", "X", "-", none, 5, true, "a-b-c"},
      {"absent replacement deletes", "Set-Cookie: a=1", "set-cookie:", Text(), none, none, false,
       " a=1"},
      {"match case misses", "Set-Cookie: a=1", "set-cookie:", Text(), none, none, true,
       "Set-Cookie: a=1"},
      {"empty pattern", "abc", "", "-", none, none, true, "abc"},
      {"empty text", "", "a", "-", none, none, true, ""},
      {"replacement not searched again", "aa", "a", "aa", none, none, true, "aaaa"},
      {"longer replacement", "a,b", ",", "\r\n", none, none, true, "a\r\nb"},
      {"pattern at end", "abab", "ab", "x", none, none, true, "xx"},
      {"no overlap reuse", "aaa", "aa", "b", none, none, true, "ba"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextReplace(c.text, c.pattern, c.replacement, c.start, c.count, c.matchCase),
              c.expected);
  }
}

TEST(TextReplace, DefaultsReplaceEveryExactMatch) {
  EXPECT_EQ(TextReplace("a-b-c", "-"), "abc");
  EXPECT_EQ(TextReplace("aBab", "b", "x"), "aBax");
}

TEST(TextReplace, TwoByteCharacters) {
  // The second byte of 0xB0 'X' is not a match; the one after it is.
  EXPECT_EQ(TextReplace(Text(std::string_view("\xB0XX")), "X", "-"),
            Text(std::string_view("\xB0X-")));
  // A start position on the second byte begins the scan there.
  EXPECT_EQ(TextReplace(Text(std::string_view("\xB0XX")), "X", "-", 2),
            Text(std::string_view("\xB0--")));
  // A dangling byte met by the scan is dropped...
  EXPECT_EQ(TextReplace(Text(std::string_view("aXb\xB0")), "X", "-"), "a-b");
  // ...but one left after the scan (fewer bytes than the pattern) stays.
  EXPECT_EQ(TextReplace(Text(std::string_view("aXYb\xB0")), "XY", "-"),
            Text(std::string_view("a-b\xB0")));
  // Once the count is reached the rest is copied unchanged, dangling byte included.
  EXPECT_EQ(TextReplace(Text(std::string_view("aXbX\xB0")), "X", "-", std::nullopt, 1),
            Text(std::string_view("a-bX\xB0")));
  // A pattern of exactly the dangling byte is compared before it is dropped.
  EXPECT_EQ(TextReplace(Text(std::string_view("a\xB0")), Text(std::string_view("\xB0")), "-"),
            "a-");
}

// The lead bytes run from 0x80 to 0xFF: the 'X' after 0x80 is a second byte,
// and 0x80 at the end dangles and is dropped.
TEST(TextReplace, LeadBytesBeginAt0x80) {
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"\x7FXX", "\x7F--"},
      {"\x80XX", "\x80X-"},
      {"\xFFXX", "\xFFX-"},
      {"aX\x7F", "a-\x7F"},
      {"aX\x80", "a-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextReplace(Text(c.text), "X", "-"), Text(c.expected));
  }
}

}  // namespace
}  // namespace cb
