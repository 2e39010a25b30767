#include "text/find.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

namespace cb {
namespace {

struct FindCase {
  const char* name;
  Text text;
  Text sought;
  std::optional<int> start;
  bool ignoreCase;
  int expected;
};

TEST(TextFind, PositionsAndRanges) {
  const FindCase cases[] = {
      {"first match", "abcabc", "c", std::nullopt, false, 3},
      {"from start 4", "abcabc", "c", 4, false, 6},
      {"start past end", "abcabc", "c", 7, false, -1},
      {"start 0 is whole text", "abcabc", "c", 0, false, 3},
      {"start 1 is whole text", "abcabc", "c", 1, false, 3},
      {"start INT_MIN", "abcabc", "c", INT_MIN, false, 3},
      {"start INT_MAX", "abcabc", "c", INT_MAX, false, -1},
      {"start on the match", "abcabc", "c", 6, false, 6},
      {"empty sought", "abc", "", std::nullopt, false, 1},
      {"empty sought in empty text", "", "", std::nullopt, false, -1},
      {"empty sought past end", "abc", "", 9, false, -1},
      {"empty sought at last byte", "abc", "", 3, false, 1},
      {"sought longer than text", "ab", "abc", std::nullopt, false, -1},
      {"match ends at last byte", "xxab", "ab", std::nullopt, false, 3},
      {"case differs", "Set-Cookie: a", "set-cookie:", std::nullopt, false, -1},
      {"ignore case", "Host: x\r\nUser-Agent: x", "user-agent:", std::nullopt, true, 10},
      {"ignore case with upper sought", "abc", "BC", std::nullopt, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextFind(c.text, c.sought, c.start, c.ignoreCase), c.expected);
  }
}

TEST(TextFind, StepsOverSecondBytes) {
  // 0xB0 'a' is one character whose second byte equals 'a'.
  const Text text(std::string_view("\xB0" "a" "a"));
  EXPECT_EQ(TextFind(text, "a"), 3);
  // A start position on the second byte begins the scan right there.
  EXPECT_EQ(TextFind(text, "a", 2), 2);
  // Case folding reaches the second byte of a two-byte character, but only
  // when a match starts on a character.
  const Text upperSecond(std::string_view("\xB0" "A" "xb"));
  EXPECT_EQ(TextFind(upperSecond, "ax", std::nullopt, true), -1);
  EXPECT_EQ(TextFind(upperSecond, Text(std::string_view("\xB0" "a")), std::nullopt, true), 1);
  EXPECT_EQ(TextFind(upperSecond, Text(std::string_view("\xB0" "a")), std::nullopt, false), -1);
  // A lead byte followed by another lead byte: 0xB0 0xB0 is one character.
  const Text leads(std::string_view("\xB0\xB0\xB0\xA1"));
  EXPECT_EQ(TextFind(leads, Text(std::string_view("\xB0\xA1"))), 3);
  EXPECT_EQ(TextFind(leads, Text(std::string_view("\xB0\xB0\xA1"))), -1);
  EXPECT_EQ(TextFind(leads, Text(std::string_view("\xB0\xB0\xA1")), 2), 2);
}

TEST(TextFind, DanglingByteEndsTheSearch) {
  const Text text(std::string_view("ab\xB0"));
  EXPECT_EQ(TextFind(text, Text(std::string_view("\xB0"))), -1);
  EXPECT_EQ(TextFind(text, "b"), 2);
  // Not dangling when it is the first byte of a pair.
  EXPECT_EQ(TextFind(Text(std::string_view("ab\xB0\xA1")), Text(std::string_view("\xB0"))), 3);
}

TEST(TextFind, AsciiRunsBeforeAndAfterChineseText) {
  // Long ASCII stretches take the fast path; the answer must not change.
  std::string bytes(100, 'x');
  bytes += "\xB0" "needle";  // the 'n' after 0xB0 is a second byte
  bytes += std::string(50, 'y') + "needle";
  const Text text(bytes);
  EXPECT_EQ(TextFind(text, "needle"), 158);
  EXPECT_EQ(TextFind(text, "eedle"), 103);
  EXPECT_EQ(TextFindBackward(text, "needle"), 158);
}

TEST(TextFindBackward, LastMatchEndingBeforeStart) {
  const FindCase cases[] = {
      {"last match", "abcabc", "abc", std::nullopt, false, 4},
      {"start past end", "abcabc", "abc", 7, false, 4},
      {"start 6 ends before position 6", "abcabc", "abc", 6, false, 1},
      {"start 1 is nothing", "abcabc", "abc", 1, false, -1},
      {"start 0 is nothing", "abcabc", "abc", 0, false, -1},
      {"start INT_MIN is nothing", "abcabc", "abc", INT_MIN, false, -1},
      {"start INT_MAX is whole text", "abcabc", "abc", INT_MAX, false, 4},
      {"overlapping matches", "aaa", "aa", std::nullopt, false, 2},
      {"empty sought", "abc", "", std::nullopt, false, 1},
      {"empty sought, start 1", "abc", "", 1, false, -1},
      {"empty sought in empty text", "", "", std::nullopt, false, -1},
      {"ignore case", "xABxab", "Ab", std::nullopt, true, 5},
      {"exact case", "xABxab", "AB", std::nullopt, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextFindBackward(c.text, c.sought, c.start, c.ignoreCase), c.expected);
  }
}

TEST(TextFindBackward, StepsOverSecondBytes) {
  const Text text(std::string_view("a\xB0" "a"));
  EXPECT_EQ(TextFindBackward(text, "a"), 1);
}

// The lead bytes run from 0x80 to 0xFF: 0x7F is a character of its own,
// 0x80 and 0xFF take the 'A' after them along.
TEST(TextFind, LeadBytesBeginAt0x80) {
  struct Case {
    char byte;
    int firstA;   // TextFind of "A" in <byte>"AA"
    int pairAA;   // "AA" in <byte>"AA", either way, either case
  };
  const Case cases[] = {
      {'\x7F', 2, 2},
      {'\x80', 3, -1},
      {'\xFF', 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    const Text text(std::string{c.byte} + "AA");
    EXPECT_EQ(TextFind(text, "A"), c.firstA);
    EXPECT_EQ(TextFind(text, "AA"), c.pairAA);
    EXPECT_EQ(TextFind(text, "aa", std::nullopt, true), c.pairAA);
    EXPECT_EQ(TextFindBackward(text, "AA"), c.pairAA);
    EXPECT_EQ(TextFindBackward(text, "aa", std::nullopt, true), c.pairAA);
    EXPECT_EQ(TextFind(text, "AA", 2), 2) << "a start on the second byte begins there";
  }
  // 0x80 at the end dangles and ends the search.
  EXPECT_EQ(TextFind(Text(std::string_view("ab\x80")), Text(std::string_view("\x80"))), -1);
  EXPECT_EQ(TextFind(Text(std::string_view("ab\x7F")), Text(std::string_view("\x7F"))), 3);
}

}  // namespace
}  // namespace cb
