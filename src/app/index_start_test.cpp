/*
 * Drives IndexStart through scripted cues and checks the Step it answers after each cue. The cases
 * cover the first paint, settling, the deadline, opening the search and a second folder, both with
 * and without reading on start. The second test checks what IndexStart holds: reports come back in
 * the order told, TakeHeld empties the store, and CardsSuperseded drops what was told before.
 */
#include "app/index_start.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace cb {
namespace {

using Step = IndexStart::Step;

// Each cue stands for one IndexStart call; Opened stands for DataOpened.
enum class Cue { Opened, Settled, Painted, Search, Deadline };

struct Case {
  const char* name;
  bool onStart;
  // The cues are applied in order to one IndexStart, so each step depends on every cue before it.
  std::vector<Cue> cues;
  // The step after each cue (DataOpened answers ReadIndex for "deadline
  // armed" and Wait for "not armed").
  std::vector<Step> steps;
};

// Calls the one IndexStart method a cue names and answers its Step.
Step Apply(IndexStart& start, Cue cue) {
  switch (cue) {
    case Cue::Opened:
      // DataOpened answers a bool. It is mapped onto Step so that a single list of steps can hold
      // every answer.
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
  // Only reached for a value outside the enum; it keeps every path returning a Step.
  return Step::Wait;
}

TEST(IndexStart, ReadsOnceTheFirstCardsAreOnTheScreen) {
  // In the sixth case, the second Opened clears the read that was waiting for a paint. The first
  // paint after it therefore answers Wait, although the first folder's cards had settled.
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
    // A fresh IndexStart for each case, since painted_ and the pending read carry over between
    // cues.
    IndexStart start(c.onStart);
    // Cues and steps must pair one to one; otherwise the loop below would read past the end of
    // steps.
    ASSERT_EQ(c.cues.size(), c.steps.size());
    for (std::size_t k = 0; k < c.cues.size(); ++k)
      EXPECT_EQ(Apply(start, c.cues[k]), c.steps[k]) << "cue " << k;
  }
}

TEST(IndexStart, HoldsEarlyTranslationsAndStatesInOrderUntilTakenOrAnotherFolderOpens) {
  using search::CardState;
  IndexStart start(true);
  // A card told pending, then failed, then (another run) received: the
  // order is what leaves the last state standing.
  const IndexStart::Received told[] = {
      {Text("A"), 3, Text(), CardState::kPending},
      {Text("A"), 3, Text(), CardState::kFailed},
      {Text("B"), 16, Text("two"), CardState::kRemembered},
      {Text("A"), 3, Text("one"), CardState::kReceived},
  };
  // Hold appends, so the held reports keep the order they were told in, duplicates included.
  for (const auto& t : told) start.Hold(t);
  const auto held = start.TakeHeld();
  ASSERT_EQ(held.size(), std::size(told));
  for (std::size_t k = 0; k < held.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(held[k].role, told[k].role);
    EXPECT_EQ(held[k].number, told[k].number);
    EXPECT_EQ(held[k].translation, told[k].translation);
    EXPECT_EQ(held[k].state, told[k].state);
  }
  // TakeHeld leaves nothing behind, so a second take is empty.
  EXPECT_TRUE(start.TakeHeld().empty());

  // The cards of a new folder may tell before it counts as opened.
  start.Hold({Text("A"), 1, Text("old folder")});
  // CardsSuperseded drops card 1 of the old folder. The later DataOpened leaves held reports
  // alone, so only card 2 remains.
  start.CardsSuperseded();
  start.Hold({Text("A"), 2, Text(), CardState::kPending});
  start.DataOpened();
  const auto kept = start.TakeHeld();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].number, 2);
}

}  // namespace
}  // namespace cb
