/*
 * Table-driven checks of the header-text helpers: HeaderValue for where a value starts and what
 * trimming removes, CapitalizeFirst for which first bytes change, and NormalizeHeaderNames for
 * which name letters are raised and which lines survive. Rows with escaped bytes check that a byte
 * from 0xB0 up is treated with the byte after it.
 */
#include "web/header_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cb {
namespace {

Text Raw(std::string_view bytes) { return Text(bytes); }

TEST(HeaderValueTest, ValueAfterFirstColon) {
  struct Case {
    Text text, expected;
  } cases[] = {
      {Text("user-agent:  Tool/1 "), Text("Tool/1")},
      {Text("no colon here"), Text()},
      {Text(), Text()},
      {Text("a:"), Text()},
      {Text("a:   "), Text()},
      {Text("a: b:c"), Text("b:c")},
      // A whole block gives the rest after the first name.
      {Text("A: b\r\nC: d"), Text("b\r\nC: d")},
      // Full-width spaces are trimmed, tabs are not.
      {Raw("a:\xA1\xA1v\xA1\xA1"), Text("v")},
      {Text("a:\tv "), Text("\tv")},
      // A ":" that is the second byte of a character is not the separator.
      {Raw("\xB0:x: y"), Text("y")},
  };
  // Everything right of the first colon is kept before trimming, so "a: b:c" keeps its later colon
  // and an all-space value trims to empty.
  for (const Case& c : cases) EXPECT_EQ(HeaderValue(c.text), c.expected) << c.text;
}

TEST(CapitalizeFirstTest, OnlyFirstAsciiLetter) {
  struct Case {
    Text text, expected;
  } cases[] = {
      {Text(), Text()},
      {Text("a"), Text("A")},
      {Text("abc"), Text("Abc")},
      {Text("aBC"), Text("ABC")},
      {Text("Abc"), Text("Abc")},
      {Text("1ab"), Text("1ab")},
      {Text("{a"), Text("{a")},
      {Raw("\xB0\x61x"), Raw("\xB0\x61x")},
      {Raw("\xB0"), Raw("\xB0")},
  };
  // Only an a-z first byte changes; later bytes, as in "aBC", and a leading two-byte character are
  // copied as they are.
  for (const Case& c : cases) EXPECT_EQ(CapitalizeFirst(c.text), c.expected) << c.text;
}

TEST(NormalizeHeaderNamesTest, CapitalisesNameWords) {
  struct Case {
    const char* what;
    Text headers, expected;
  } cases[] = {
      {"two lines", Text("accept: */*\r\nx-requested-with: yes"),
       Text("Accept: */*\r\nX-Requested-With: yes")},
      {"upper case stays", Text("ACCEPT: x"), Text("ACCEPT: x")},
      {"empty words", Text("a--b: v"), Text("A--B: v")},
      {"space is not a word break", Text("user agent: x"), Text("User agent: x")},
      {"later colons stay", Text("referer: a:b"), Text("Referer: a:b")},
      {"value untouched", Text("x-a: hello-world"), Text("X-A: hello-world")},
      {"leading dash", Text("-a: v"), Text("-A: v")},
      {"trailing dash kept", Text("x-: v"), Text("X-: v")},
      {"dash only", Text("-: v"), Text("-: v")},
      {"empty name", Text(": v"), Text(": v")},
      {"mixed case words", Text("coNTENT-tYPE: t"), Text("CoNTENT-TYPE: t")},
      {"lone LF is no break", Text("a: 1\nb: 2"), Text("A: 1\nb: 2")},
      {"two-byte name", Raw("\xB0\xA1-x: v"), Raw("\xB0\xA1-X: v")},
  };
  // Traced for "x-: v": the name "x-" splits to just "x" because the trailing empty piece is
  // dropped, rejoins as "X", and the one byte the rejoin did not reach, "-", is copied back.
  for (const Case& c : cases) EXPECT_EQ(NormalizeHeaderNames(c.headers), c.expected) << c.what;
}

// Lines split only at "\r\n", so empty lines between and after headers and a final break leave
// nothing behind, and a block with no colon comes out empty.
TEST(NormalizeHeaderNamesTest, DropsLinesWithoutColonAndTrailingBreak) {
  EXPECT_EQ(NormalizeHeaderNames(Text("no colon\r\n\r\nACCEPT: x\r\n")), Text("ACCEPT: x"));
  EXPECT_EQ(NormalizeHeaderNames(Text("a: 1\r\nb: 2\r\n")), Text("A: 1\r\nB: 2"));
  EXPECT_EQ(NormalizeHeaderNames(Text("\r\na: 1\r\n\r\nb: 2\r\n\r\n")), Text("A: 1\r\nB: 2"));
  EXPECT_EQ(NormalizeHeaderNames(Text("nothing\r\nhere")), Text());
  EXPECT_EQ(NormalizeHeaderNames(Text("\r\n")), Text());
  EXPECT_EQ(NormalizeHeaderNames(Text()), Text());
}

}  // namespace
}  // namespace cb
