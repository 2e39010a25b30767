/*
 * Table tests for TextSplit covering empty pieces, limits, empty and multi-byte separators, and
 * separators that would start on a character's second byte. Each SplitCase row holds the arguments
 * and the expected TextList, compared whole with EXPECT_EQ under a SCOPED_TRACE that names the
 * case.
 */
#include "text/split.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

namespace cb {
namespace {

struct SplitCase {
  const char* name;
  Text text;
  Text separator;
  std::optional<int> maximum;
  TextList expected;
};

TEST(TextSplit, PiecesAndLimits) {
  const std::nullopt_t none = std::nullopt;
  // The long-separator rows show the trailing rule: "x#FUGE##FUGE#" gives x and one empty piece,
  // because only the final separator is trailing, and a lone "," gives one empty piece. The
  // maximum rows show that a limit equal to or above the piece count changes nothing, and that
  // maximum 1 without any separator still returns the whole text.
  const SplitCase cases[] = {
      {"doubled separator", "a,,b", ",", none, {"a", "", "b"}},
      {"leading separator", ",a", ",", none, {"", "a"}},
      {"trailing separator", "a,", ",", none, {"a"}},
      {"only a separator", ",", ",", none, {""}},
      {"two separators", ",,", ",", none, {"", ""}},
      {"empty text", "", ",", none, {}},
      {"maximum 2", "a,b,c", ",", 2, {"a", "b"}},
      {"maximum equal to pieces", "a,b,c", ",", 3, {"a", "b", "c"}},
      {"maximum above pieces", "a,b,c", ",", 9, {"a", "b", "c"}},
      {"maximum 1", "a,b,c", ",", 1, {"a"}},
      {"maximum 0", "a,b,c", ",", 0, {}},
      {"negative maximum", "a,b,c", ",", -3, {}},
      {"INT_MIN maximum", "a,b,c", ",", INT_MIN, {}},
      {"maximum 1 without separator", "abc", ",", 1, {"abc"}},
      {"empty separator", "abc", "", none, {"abc"}},
      {"empty separator, maximum 0", "abc", "", 0, {}},
      {"long separator", "en#FUGE#zh", "#FUGE#", none, {"en", "zh"}},
      {"long separator leading", "#FUGE#zh", "#FUGE#", none, {"", "zh"}},
      {"long separator trailing", "en#FUGE#", "#FUGE#", none, {"en"}},
      {"long separator twice at end", "x#FUGE##FUGE#", "#FUGE#", none, {"x", ""}},
      {"separator longer than text", "#FU", "#FUGE#", none, {"#FU"}},
      {"line breaks", "a\r\nb\r\n", "\r\n", none, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextSplit(c.text, c.separator, c.maximum), c.expected);
  }
}

TEST(TextSplit, DefaultSeparatorIsComma) {
  EXPECT_EQ(TextSplit("a,b c"), (TextList{"a", "b c"}));
}

TEST(TextSplit, SeparatorNeverStartsOnASecondByte) {
  // 0xB0 ',' is one character; only the second comma separates.
  const Text text(std::string_view("x\xB0,,y"));
  EXPECT_EQ(TextSplit(text), (TextList{Text(std::string_view("x\xB0,")), "y"}));
  // A dangling byte ends the scan and stays in the last piece.
  const Text dangling(std::string_view("a,b\xB0"));
  EXPECT_EQ(TextSplit(dangling), (TextList{"a", Text(std::string_view("b\xB0"))}));
  // A separator equal to the dangling last byte is not matched by the aligned search, so the text
  // comes back whole as one piece.
  EXPECT_EQ(TextSplit(Text(std::string_view("a\xB0")), Text(std::string_view("\xB0"))),
            (TextList{Text(std::string_view("a\xB0"))}));
}

// The lead bytes run from 0x80 to 0xFF: a comma after 0x80 is a second byte.
TEST(TextSplit, LeadBytesBeginAt0x80) {
  // The "0x80 dangling" row repeats the dangling-separator case at the lowest lead byte. The 0x7F
  // row shows that the highest byte below the lead range still lets the comma split.
  const SplitCase cases[] = {
      {"after 0x7F", Text(std::string_view("\x7F,x")), ",", std::nullopt,
       TextList{Text(std::string_view("\x7F")), "x"}},
      {"after 0x80", Text(std::string_view("\x80,x")), ",", std::nullopt,
       TextList{Text(std::string_view("\x80,x"))}},
      {"after 0xFF", Text(std::string_view("\xFF,x")), ",", std::nullopt,
       TextList{Text(std::string_view("\xFF,x"))}},
      {"0x80 dangling", Text(std::string_view("a,\x80")), Text(std::string_view("\x80")),
       std::nullopt, TextList{Text(std::string_view("a,\x80"))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextSplit(c.text, c.separator, c.maximum), c.expected);
  }
}

}  // namespace
}  // namespace cb
