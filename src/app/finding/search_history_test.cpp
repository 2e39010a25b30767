/*
 * Tests SearchHistory through its public calls. Building it or calling Add keeps the entries
 * newest first, drops blanks and repeats, and keeps at most kKept. Older and Newer walk through
 * the entries and end on an empty string past the newest.
 */
#include "app/finding/search_history.h"

#include <gtest/gtest.h>

namespace cb {
namespace {

TEST(SearchHistory, KeepsNewestFirstWithoutRepeatsOrBlanksAndAtMostThirty) {
  SearchHistory history({QStringLiteral("b"), QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_EQ(history.entries(), QStringList({QStringLiteral("b"), QStringLiteral("a")}));
  // Adding an entry that is already present moves it to the front, and Add answers true. Adding it
  // again while it is already first answers false.
  EXPECT_TRUE(history.Add(QStringLiteral("a")));  // moved up, not repeated
  EXPECT_EQ(history.entries(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_FALSE(history.Add(QStringLiteral("a")));
  EXPECT_FALSE(history.Add(QStringLiteral("  ")));
  // Forty adds, "0" to "39", leave only the newest kKept entries, newest first. The front is "39"
  // and, with thirty kept, the back is "10".
  for (int k = 0; k < 40; ++k) history.Add(QString::number(k));
  ASSERT_EQ(history.entries().size(), SearchHistory::kKept);
  EXPECT_EQ(history.entries().front(), QStringLiteral("39"));
  EXPECT_EQ(history.entries().back(), QStringLiteral("10"));

  QStringList tooMany;
  for (int k = 0; k < 35; ++k) tooMany.push_back(QString::number(k));
  // A list given at construction is taken as already newest first. When it is longer than kKept,
  // only its first kKept entries stay.
  EXPECT_EQ(SearchHistory(tooMany).entries(), tooMany.mid(0, SearchHistory::kKept));
}

TEST(SearchHistory, WalksBackAndForthAndEndsOnTheEmptyField) {
  SearchHistory history({QStringLiteral("new"), QStringLiteral("mid"), QStringLiteral("old")});
  EXPECT_EQ(history.Newer(), std::nullopt);  // no walk yet
  EXPECT_EQ(history.Older(), QStringLiteral("new"));
  EXPECT_EQ(history.Older(), QStringLiteral("mid"));
  EXPECT_EQ(history.Older(), QStringLiteral("old"));
  EXPECT_EQ(history.Older(), std::nullopt);  // stays on the oldest
  EXPECT_EQ(history.Newer(), QStringLiteral("mid"));
  EXPECT_EQ(history.Newer(), QStringLiteral("new"));
  // Stepping newer than the newest entry gives an empty string, the empty search field, and the
  // walk is over.
  EXPECT_EQ(history.Newer(), QString());
  EXPECT_FALSE(history.Walking());
  EXPECT_EQ(history.Older(), QStringLiteral("new"));
  // Add ends the walk, so the next Older starts again from the newest entry, which is now "mid".
  history.Add(QStringLiteral("mid"));  // a search made ends the walk
  EXPECT_FALSE(history.Walking());
  EXPECT_EQ(history.Older(), QStringLiteral("mid"));

  // A history with no entries has nothing to walk: Older answers nullopt and no walk begins.
  SearchHistory none;
  EXPECT_EQ(none.Older(), std::nullopt);
  EXPECT_FALSE(none.Walking());
}

}  // namespace
}  // namespace cb
