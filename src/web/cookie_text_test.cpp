/*
 * Table-driven checks of the cookie-text helpers: MergeCookies for what it returns and what it
 * leaves in both arguments, CookieName for where a name ends, and RemoveDuplicateItems in piece
 * mode and character mode, each row giving exact expected bytes.
 */
#include "web/cookie_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cb {
namespace {

// Builds a Text straight from the bytes given, for rows whose two-byte characters, such as the
// \xA1\xA1 full-width space, are written as escapes.
Text Raw(std::string_view bytes) { return Text(bytes); }

TEST(MergeCookiesTest, NewItemsWinAndArgumentsAreUpdated) {
  struct Case {
    const char* what;
    // newAfter is what MergeCookies leaves in newCookies: only its spaces are gone, and its ';'
    // separators are not rejoined with "; ".
    Text oldCookies, newCookies, merged, newAfter;
  } cases[] = {
      {"new value wins", Text("a=1; b=2"), Text("b=3"), Text("b=3; a=1"), Text("b=3")},
      {"deleted drops the name", Text("a=1; b=2"), Text("a=deleted"), Text("b=2"), Text("a=deleted")},
      {"spaces removed", Text("x = 1 ; y=2"), Text("y=3;x=4"), Text("y=3; x=4"), Text("y=3;x=4")},
      {"first old of a name", Text("a=1;a=2"), Text(), Text("a=1"), Text()},
      {"both empty", Text(), Text(), Text(), Text()},
      {"only new", Text(), Text("a=1; b=2"), Text("a=1; b=2"), Text("a=1;b=2")},
      {"names are exact-case", Text("A=1"), Text("a=2"), Text("a=2; A=1"), Text("a=2")},
      {"item without =", Text("flag"), Text("x=1"), Text("x=1; flag"), Text("x=1")},
      {"old deleted item dropped", Text("k=deleted;m=1"), Text(), Text("m=1"), Text()},
      {"everything deleted", Text("a=deleted"), Text(), Text(), Text()},
      {"identical new items once", Text("a=1"), Text("a=1;a=1"), Text("a=1"), Text("a=1;a=1")},
      // Two new items of one name are both kept: only identical items collapse.
      {"new items of one name", Text(), Text("a=1;a=2"), Text("a=1; a=2"), Text("a=1;a=2")},
      {"full-width spaces removed", Raw("a=1\xA1\xA1;\xA1\xA1" "b=2"), Text(), Text("a=1; b=2"), Text()},
      {"trailing separator", Text("a=1;"), Text("b=2;"), Text("b=2; a=1"), Text("b=2;")},
      {"not quite deleted", Text(), Text("a=deleted1"), Text("a=deleted1"), Text("a=deleted1")},
  };
  for (const Case& c : cases) {
    Text oldCookies = c.oldCookies;
    Text newCookies = c.newCookies;
    // Traced for the first row: spaces go, so old is "a=1;b=2"; new b=3 comes first and claims b,
    // old a=1 fills a new name, old b=2 is skipped, and "b=3; a=1; " loses its last two bytes.
    const Text merged = MergeCookies(oldCookies, newCookies);
    EXPECT_EQ(merged, c.merged) << c.what;
    EXPECT_EQ(oldCookies, merged) << c.what;
    EXPECT_EQ(newCookies, c.newAfter) << c.what;
  }
}

TEST(CookieNameTest, TextBeforeFirstEqualsTrimmed) {
  struct Case {
    Text item, expected;
  } cases[] = {
      {Text("a=1"), Text("a")},      {Text(" a =1"), Text("a")},
      {Text("flag"), Text("flag")},  {Text(" flag "), Text("flag")},
      {Text("=x"), Text()},          {Text("a=b=c"), Text("a")},
      {Text(), Text()},
  };
  // CookieName keeps the bytes up to one before the '=' position, so "=x" gives an empty name and
  // "a=b=c" stops at the first '='.
  for (const Case& c : cases) EXPECT_EQ(CookieName(c.item), c.expected) << c.item;
}

TEST(RemoveDuplicateItemsTest, BySeparator) {
  struct Case {
    Text text, separator, expected;
  } cases[] = {
      {Text("a; b; a; c; b"), Text("; "), Text("a; b; c")},
      {Text("a; A"), Text("; "), Text("a; A")},
      {Text(), Text("; "), Text()},
      {Text("a;;a;"), Text(";"), Text("a;")},
      {Text("x,x,x"), Text(","), Text("x")},
      {Text("abc"), Text(), Text("abc")},
      {Text("abc"), Text(","), Text("abc")},
  };
  // In "a;;a;" the split drops the trailing empty piece, leaving a, empty, a; the kept a and empty
  // piece join as "a;;" and one ';' comes off the end.
  for (const Case& c : cases)
    EXPECT_EQ(RemoveDuplicateItems(c.text, c.separator, true), c.expected) << c.text;
}

TEST(RemoveDuplicateItemsTest, ByCharacter) {
  struct Case {
    Text text, separator, expected;
  } cases[] = {
      {Text("abcab"), Text(","), Text("a,b,c")},
      {Text("aAa"), Text(), Text("aA")},
      {Text("\r\n\r\nx"), Text(","), Text("\r\n,x")},
      {Text("\r\r\n"), Text("|"), Text("\r|\r\n")},
      {Raw("\xB0\xA1\xB0\xA1\xB0\xA2"), Text(), Raw("\xB0\xA1\xB0\xA2")},
      // 0x80 stands alone; 0x81 takes the next byte with it.
      {Raw("\x80" "a\x80" "a"), Text(), Raw("\x80" "a")},
      {Raw("\x81" "a\x81" "b"), Text(), Raw("\x81" "a\x81" "b")},
      {Raw("a\xB0"), Text("|"), Raw("a|\xB0")},
      {Text(), Text(","), Text()},
      {Text("aa"), Text("--"), Text("a")},
  };
  // "\r\r\n" yields a lone \r and then \r\n; a last byte from 0x81 up with nothing after it stands
  // alone; "aa" keeps one a, with "--" taken off the end.
  for (const Case& c : cases)
    EXPECT_EQ(RemoveDuplicateItems(c.text, c.separator, false), c.expected) << c.text;
}

}  // namespace
}  // namespace cb
