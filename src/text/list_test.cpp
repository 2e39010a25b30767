/*
 * Tests 1-based access, the bounds on insert positions, copy behaviour, and the fatal stops for
 * out-of-range items, using the support helpers' stop text.
 */
#include "text/list.h"

#include <gtest/gtest.h>

#include "testing/fatal_test_support.h"

namespace cb {
namespace {

TEST(ListTest, ItemsAreAddressedFromOne) {
  TextList list;
  EXPECT_EQ(ListCount(list), 0);
  ListAppend(list, "a");
  ListAppend(list, "b");
  EXPECT_EQ(ListCount(list), 2);
  EXPECT_EQ(ListItem(list, 1), Text("a"));
  EXPECT_EQ(ListItem(list, 2), Text("b"));
}

TEST(ListTest, InsertTakesPositionsOneToCountPlusOne) {
  struct Case {
    int position;
    TextList expected;
  };
  // In a two-item list, positions 1 to 3 put x before, between and after the items. Positions 0, 4
  // and -1 lie outside 1..count + 1 and change nothing.
  const Case cases[] = {
      {1, {"x", "a", "b"}}, {2, {"a", "x", "b"}}, {3, {"a", "b", "x"}},
      {0, {"a", "b"}},      {4, {"a", "b"}},      {-1, {"a", "b"}},
  };
  for (const auto& c : cases) {
    TextList list{"a", "b"};
    ListInsert(list, c.position, "x");
    EXPECT_EQ(list, c.expected) << "position " << c.position;
  }
  // An empty list still takes position 1, since count + 1 is 1.
  TextList empty;
  ListInsert(empty, 1, "x");
  EXPECT_EQ(empty, TextList{"x"});
}

TEST(ListTest, ListsHoldCopies) {
  Text source("abc");
  TextList list;
  ListAppend(list, source);
  ListInsert(list, 1, source);
  // Reassigning the source leaves both stored items unchanged, and appending to a copy leaves the
  // original's count at 2.
  source = Text("changed");
  EXPECT_EQ(list, (TextList{"abc", "abc"}));

  TextList copy = list;
  ListAppend(copy, "more");
  EXPECT_EQ(ListCount(list), 2);
  EXPECT_EQ(ListCount(copy), 3);
}

TEST(ListDeathTest, ItemOutsideTheListIsAFatalStop) {
  using namespace fataltest;
  const TextList list{"a", "b"};
  // Zero and negative positions give stop 4, and positions beyond the count give stop 1; each
  // carries the position and the count as context.
  EXPECT_EXIT(ListItem(list, 0), testing::ExitedWithCode(255),
              Exactly(StopText(4, kBelowOne, "0, 2")));
  EXPECT_EXIT(ListItem(list, -7), testing::ExitedWithCode(255),
              Exactly(StopText(4, kBelowOne, "-7, 2")));
  EXPECT_EXIT(ListItem(list, 3), testing::ExitedWithCode(255),
              Exactly(StopText(1, kAboveCount, "3, 2")));
  EXPECT_EXIT(ListItem(TextList(), 1), testing::ExitedWithCode(255),
              Exactly(StopText(1, kAboveCount, "1, 0")));
}

}  // namespace
}  // namespace cb
