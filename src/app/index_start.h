// When the search index of the data shown is read, and where translations
// and card states told before the search bar exists wait for it. The index
// takes its reading from the same disk and processors as the first cards,
// so it waits until they are on the screen; at once when the user opens the
// search; and at the latest a few seconds on, since a service that never
// answers keeps the cards from settling.
#pragma once

#include <chrono>
#include <vector>

#include "base/types.h"
#include "search/card_state.h"

namespace cb {

class IndexStart {
 public:
  // How long the index waits for the first cards at most.
  static constexpr std::chrono::milliseconds kAtTheLatest{3000};

  // What the caller does after a cue.
  enum class Step {
    Wait,         // nothing yet
    ReadIndex,    // read the index now (and stop the deadline)
    ReadShortly,  // read the index once this paint has reached the screen
  };

  // `onStart` false: the index is read only when the search is opened.
  explicit IndexStart(bool onStart) : onStart_(onStart) {}

  // Another data folder was opened: the index waits again. True when the
  // caller arms the deadline.
  bool DataOpened();
  // The cards of the folder before are given up: what was held for them is
  // dropped (told before the new folder's cards begin, which may tell
  // states while they are put in the window).
  void CardsSuperseded() { held_.clear(); }
  // The card panel's run settled (every card shown, every translation in).
  Step CardsSettled();
  // The card list painted; only its first paint ever matters.
  Step CardsPainted();
  // The user opened the search, or the deadline passed.
  Step SearchOpened() { return Step::ReadIndex; }
  Step DeadlinePassed() { return onStart_ ? Step::ReadIndex : Step::Wait; }

  // What the card panel told of a card before the search bar exists, kept
  // for it: a translation (received or remembered), or a state alone
  // (pending, failed) with no translation.
  struct Received {
    Text role;
    int number = 0;
    Text translation;
    search::CardState state = search::CardState::kReceived;
  };
  void Hold(Received received) { held_.push_back(std::move(received)); }
  // What was held, in the order received; holds nothing after.
  std::vector<Received> TakeHeld();

 private:
  const bool onStart_;
  bool painted_ = false;
  bool readAfterPaint_ = false;
  std::vector<Received> held_;
};

}  // namespace cb
