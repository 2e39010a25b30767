#include "app/index_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cb {
namespace {

using Step = IndexStart::Step;

enum class Cue { Opened, Settled, Painted, Search, Deadline };

struct Case {
  const char* name;
  bool onStart;
  std::vector<Cue> cues;
  // The step after each cue (DataOpened answers ReadIndex for "deadline
  // armed" and Wait for "not armed").
  std::vector<Step> steps;
};

Step Apply(IndexStart& start, Cue cue) {
  switch (cue) {
    case Cue::Opened:
      return start.DataOpened() ? Step::ReadIndex : Step::Wait;
    case Cue::Settled:
      return start.CardsSettled();
    case Cue::Painted:
      return start.CardsPainted();
    case Cue::Search:
      return start.SearchOpened();
    case Cue::Deadline:
      return start.DeadlinePassed();
  }
  return Step::Wait;
}

TEST(IndexStart, ReadsOnceTheFirstCardsAreOnTheScreen) {
  const Case cases[] = {
      {"settled before the first paint: read after that paint", true,
       {Cue::Opened, Cue::Settled, Cue::Painted},
       {Step::ReadIndex, Step::Wait, Step::ReadShortly}},
      {"painted before settling: read when they settle", true,
       {Cue::Opened, Cue::Painted, Cue::Settled},
       {Step::ReadIndex, Step::Wait, Step::ReadIndex}},
      {"only the first paint counts", true,
       {Cue::Opened, Cue::Painted, Cue::Painted, Cue::Settled, Cue::Painted},
       {Step::ReadIndex, Step::Wait, Step::Wait, Step::ReadIndex, Step::Wait}},
      {"a service that never answers: the deadline reads", true,
       {Cue::Opened, Cue::Painted, Cue::Deadline},
       {Step::ReadIndex, Step::Wait, Step::ReadIndex}},
      {"opening the search reads at once", true,
       {Cue::Opened, Cue::Search},
       {Step::ReadIndex, Step::ReadIndex}},
      {"another folder before the paint: the settled cards of the first no longer wait", true,
       {Cue::Opened, Cue::Settled, Cue::Opened, Cue::Painted},
       {Step::ReadIndex, Step::Wait, Step::ReadIndex, Step::Wait}},
      {"not on start: nothing but the search reads", false,
       {Cue::Opened, Cue::Settled, Cue::Painted, Cue::Deadline, Cue::Search},
       {Step::Wait, Step::Wait, Step::Wait, Step::Wait, Step::ReadIndex}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexStart start(c.onStart);
    ASSERT_EQ(c.cues.size(), c.steps.size());
    for (std::size_t k = 0; k < c.cues.size(); ++k)
      EXPECT_EQ(Apply(start, c.cues[k]), c.steps[k]) << "cue " << k;
  }
}

TEST(IndexStart, HoldsEarlyTranslationsInOrderUntilTakenOrAnotherFolderOpens) {
  IndexStart start(true);
  start.Hold({Text("A"), 3, Text("one")});
  start.Hold({Text("B"), 16, Text("two")});
  const auto held = start.TakeHeld();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].role, Text("A"));
  EXPECT_EQ(held[1].number, 16);
  EXPECT_EQ(held[1].translation, Text("two"));
  EXPECT_TRUE(start.TakeHeld().empty());

  start.Hold({Text("A"), 1, Text("old folder")});
  start.DataOpened();
  EXPECT_TRUE(start.TakeHeld().empty());
}

}  // namespace
}  // namespace cb
