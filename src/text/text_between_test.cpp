/*
 * Table-driven checks of TextBetween and TextLeftOf. Each row names its inputs and the Text it
 * expects, and one parameterized test per function feeds every row through it. The rows pin down
 * several behaviours: the 1-based start position (zero and negatives act as 1, past the end gives
 * empty), case folding for both markers, empty markers and texts, and that a marker byte inside a
 * two-byte character is not a match.
 */
#include "text/text_between.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cb {
namespace {

// "#引号" and a two-byte character whose second byte is ";" in code page 936.
const Text kQuoteWord(std::string_view("#\xD2\xFD\xBA\xC5"));

// One TextBetween call and its expected result. `name` becomes the test's suffix through the
// naming lambda below, so each row needs a distinct name made of letters, digits and underscores.
struct BetweenCase {
  const char* name;
  Text text, startMarker, endMarker;
  // 1-based byte where the search for startMarker begins; rows cover 0, negative and past-the-end
  // values.
  int startPosition;
  bool ignoreCase;
  Text expected;
};

class TextBetweenTest : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTest, Extracts) {
  const BetweenCase& c = GetParam();
  EXPECT_EQ(TextBetween(c.text, c.startMarker, c.endMarker, c.startPosition, c.ignoreCase),
            c.expected);
}

// In "StartPosition" the search begins at byte 4, the first ';'. It skips the first "k=" and finds
// the one at byte 5, giving "2". The first two rows expect kQuoteWord inside a marker to match one
// double-quote byte of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetweenTest,
    testing::Values(
        BetweenCase{"QuoteWordInMarkers", Text("x=\"1\""), Text(std::string_view("x=#\xD2\xFD\xBA\xC5")),
                    kQuoteWord, 1, false, Text("1")},
        BetweenCase{"QuoteWordTwice", Text("a\"\"b\"\""), Text(std::string_view("#\xD2\xFD\xBA\xC5#\xD2\xFD\xBA\xC5")),
                    Text("\"\""), 1, false, Text("b")},
        BetweenCase{"Simple", Text("<a>mid</a>"), Text("<a>"), Text("</a>"), 1, false, Text("mid")},
        BetweenCase{"EndRightAfterStart", Text("ab"), Text("a"), Text("b"), 1, false, Text()},
        BetweenCase{"EndMissing", Text("a=1"), Text("a="), Text(";"), 1, false, Text()},
        BetweenCase{"StartMissing", Text("a=1;"), Text("b="), Text(";"), 1, false, Text()},
        BetweenCase{"FirstStartMarkerWins", Text("k=1;k=2;"), Text("k="), Text(";"), 1, false, Text("1")},
        BetweenCase{"StartPosition", Text("k=1;k=2;"), Text("k="), Text(";"), 4, false, Text("2")},
        BetweenCase{"StartPositionZero", Text("k=1;k=2;"), Text("k="), Text(";"), 0, false, Text("1")},
        BetweenCase{"StartPositionNegative", Text("k=1;k=2;"), Text("k="), Text(";"), -7, false, Text("1")},
        BetweenCase{"StartPositionPastEnd", Text("k=1;"), Text("k="), Text(";"), 9, false, Text()},
        BetweenCase{"IgnoreCase", Text("User-Agent: x\r\n"), Text("user-agent:"), Text("\r\n"), 1, true, Text(" x")},
        BetweenCase{"ExactCase", Text("User-Agent: x\r\n"), Text("user-agent:"), Text("\r\n"), 1, false, Text()},
        BetweenCase{"EndMarkerIgnoresCaseToo", Text("[xENDy]"), Text("["), Text("end"), 1, true, Text("x")},
        BetweenCase{"EmptyEndMarker", Text("abc"), Text("a"), Text(), 1, false, Text()},
        BetweenCase{"EmptyStartMarker", Text("abc"), Text(), Text("c"), 1, false, Text("ab")},
        BetweenCase{"StartMarkerAtEnd", Text("abc"), Text("c"), Text(), 1, false, Text()},
        BetweenCase{"EmptyText", Text(), Text("a"), Text("b"), 1, false, Text()},
        // The ";" that is the second byte of 0xB0 0x3B does not end the content.
        BetweenCase{"SecondByteNotAMatch", Text(std::string_view("a=\xB0;b;")), Text("a="), Text(";"), 1, false,
                    Text(std::string_view("\xB0;b"))}),
    [](const testing::TestParamInfo<BetweenCase>& caseInfo) { return std::string(caseInfo.param.name); });

// One TextLeftOf call: the text before the first marker found at or after startPosition, or empty
// when none is found.
struct LeftOfCase {
  const char* name;
  Text text, marker;
  int startPosition;
  bool ignoreCase;
  Text expected;
};

class TextLeftOfTest : public testing::TestWithParam<LeftOfCase> {};

TEST_P(TextLeftOfTest, Extracts) {
  const LeftOfCase& c = GetParam();
  EXPECT_EQ(TextLeftOf(c.text, c.marker, c.startPosition, c.ignoreCase), c.expected);
}

// In "CountedFromFirstByte" the search starts at byte 3 and finds the ':' at byte 4, yet the
// result is bytes 1..3, "a:b". The start position only moves the search, never the result's first
// byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLeftOfTest,
    testing::Values(
        LeftOfCase{"HeaderName", Text("Set-Cookie: a=1"), Text(": "), 1, false, Text("Set-Cookie")},
        LeftOfCase{"MissingMarkerGivesEmpty", Text("Set-Cookie: a=1"), Text("; "), 1, false, Text()},
        LeftOfCase{"CountedFromFirstByte", Text("a:b:c"), Text(":"), 3, false, Text("a:b")},
        LeftOfCase{"StartZeroIsOne", Text("a:b:c"), Text(":"), 0, false, Text("a")},
        LeftOfCase{"StartNegativeIsOne", Text("a:b:c"), Text(":"), -3, false, Text("a")},
        LeftOfCase{"StartPastEnd", Text("a:b:c"), Text(":"), 6, false, Text()},
        LeftOfCase{"MarkerFirst", Text(":abc"), Text(":"), 1, false, Text()},
        LeftOfCase{"EmptyMarker", Text("abc"), Text(), 1, false, Text()},
        LeftOfCase{"IgnoreCase", Text("abXcd"), Text("x"), 1, true, Text("ab")},
        LeftOfCase{"ExactCase", Text("abXcd"), Text("x"), 1, false, Text()},
        LeftOfCase{"ListPath", Text("list[2]"), Text("["), 1, false, Text("list")}),
    [](const testing::TestParamInfo<LeftOfCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace cb
