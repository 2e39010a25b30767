#include "search/fold.h"

#include <gtest/gtest.h>

#include <string>

namespace cb::search {
namespace {

struct FoldCase {
  std::string text;
  std::string folded;
};

TEST(FoldForSearch, FoldsCaseAndFullWidthFormsOnly) {
  const FoldCase cases[] = {
      {"", ""},
      {"Fire BALL 42!", "fire ball 42!"},
      {"\xA3\xC1\xA3\xDA\xA3\xE1\xA3\xFA", "azaz"},                 // full-width A Z a z
      {"\xA3\xB0\xA3\xB9", "09"},                                   // full-width 0 9
      {"a\xA1\xA1" "b", "a b"},                                     // full-width space
      {"\xA3\xC0\xA3\xDB\xA3\xE0\xA3\xFB", "\xA3\xC0\xA3\xDB\xA3\xE0\xA3\xFB"},  // just outside
      {"\xBB\xF0\xC7\xF2", "\xBB\xF0\xC7\xF2"},                     // Chinese as it is
      {"\x81" "A" "B", "\x81" "Ab"},                                // a second byte keeps its case
      {"\xA1\xA3\xC1", "\xA1\xA3\xC1"},                             // pairs are taken from the start
      {"X\xA3", "x\xA3"},                                           // dangling lead byte kept
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(FoldForSearch(c.text), c.folded) << c.text;
    EXPECT_EQ(FoldsToItself(c.text), c.folded == c.text) << c.text;
    EXPECT_EQ(FoldedSize(c.text), c.folded.size()) << c.text;
    std::string appended = "X";
    AppendFoldedForSearch(appended, c.text);
    EXPECT_EQ(appended, "X" + c.folded) << c.text;
  }
}

TEST(UnfoldedOffset, MapsFoldedBytesBackToCharacters) {
  // "ab" full-width A, Chinese, "c": folded "aba" + 2 + "c".
  const std::string text = "ab\xA3\xC1\xBB\xF0" "c";
  const struct {
    std::size_t folded, text;
  } cases[] = {{0, 0}, {2, 2}, {3, 4}, {5, 6}, {6, 7}, {99, 7}};
  for (const auto& c : cases) EXPECT_EQ(UnfoldedOffset(text, c.folded), c.text) << c.folded;
}

}  // namespace
}  // namespace cb::search
