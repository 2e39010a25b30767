/*
 * Tests for TextTrim, TextRemoveSpaces and TextOfSpaces over ASCII spaces, full-width spaces,
 * other whitespace and two-byte characters. Several cases place 0xA1 as a second byte to show that
 * a space pair must start on a character boundary. Others end in a lone lead byte to show that it
 * is dropped while the spaces before it stay.
 */
#include "text/spaces.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cb {
namespace {

// B wraps raw bytes so that cases can mix high bytes with ASCII literals.
Text B(std::string_view bytes) { return Text(bytes); }

TEST(TextTrim, SpacesAtBothEnds) {
  struct Case {
    const char* name;
    Text text, expected;
  };
  const Case cases[] = {
      {"plain", "  a b  ", "a b"},
      {"full-width at both ends", B("\xA1\xA1" "a\xA1\xA1"), "a"},
      {"mixed run", B(" \xA1\xA1 a \xA1\xA1 "), "a"},
      {"tabs stay", "\ta\t", "\ta\t"},
      {"line breaks stay", "\r\na\r\n", "\r\na\r\n"},
      {"spaces only", B("  \xA1\xA1 "), ""},
      {"empty", "", ""},
      {"inner full-width stays", B("a\xA1\xA1" "b"), B("a\xA1\xA1" "b")},
      {"0xA1 then another byte is no space", B("\xA1\xA2 "), B("\xA1\xA2")},
      {"0xA1 0x20 is one character, no space", B("\xB0\xA1\xA1 "), B("\xB0\xA1\xA1 ")},
      {"dangling end loses only itself", B(" a  \xB0"), "a  "},
      {"dangling after spaces only", B("  \xB0"), ""},
      {"dangling 0xA1", B(" \xA1"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextTrim(c.text), c.expected);
  }
}

TEST(TextRemoveSpaces, LeavesOutEverySpace) {
  EXPECT_EQ(TextRemoveSpaces(B("a b\xA1\xA1" "c")), "abc");
  EXPECT_EQ(TextRemoveSpaces("a\tb\r\nc"), "a\tb\r\nc");
  // 0xB0 0xA1 is one character and the remaining 0xA1 0xA1 is a full-width space, so only the
  // first pair survives.
  EXPECT_EQ(TextRemoveSpaces(B("\xB0\xA1\xA1\xA1")), B("\xB0\xA1"));
  EXPECT_EQ(TextRemoveSpaces(B("a \xB0")), "a");
  EXPECT_EQ(TextRemoveSpaces(B("\xB0 ")), B("\xB0 "));  // 0xB0 0x20 is one character
  EXPECT_EQ(TextRemoveSpaces(""), "");
}

TEST(TextOfSpaces, CountsBytes) {
  EXPECT_EQ(TextOfSpaces(3), "   ");
  EXPECT_EQ(TextOfSpaces(0), "");
  EXPECT_EQ(TextOfSpaces(-5), "");
  EXPECT_EQ(TextOfSpaces(5000).size(), 5000u);
}

// The lead bytes run from 0x80 to 0xFF: a space after 0x80 is a second byte,
// a space after 0x7F a space; 0x80 at the end dangles.
TEST(TextTrim, LeadBytesBeginAt0x80) {
  // Each row gives both the trimmed and the space-free result of the same input. The 0x7F and 0x80
  // rows sit on either side of where lead bytes begin.
  struct Case {
    std::string_view text, trimmed, withoutSpaces;
  };
  const Case cases[] = {
      {"\x7F ", "\x7F", "\x7F"},
      {"\x80 ", "\x80 ", "\x80 "},
      {"\xFF ", "\xFF ", "\xFF "},
      {"a \x7F", "a \x7F", "a\x7F"},
      {"a \x80", "a ", "a"},
      {"\x80\xA1\xA1\xA1", "\x80\xA1", "\x80\xA1"},  // 0x80 0xA1, then a full-width space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextTrim(B(c.text)), B(c.trimmed));
    EXPECT_EQ(TextRemoveSpaces(B(c.text)), B(c.withoutSpaces));
  }
}

}  // namespace
}  // namespace cb
