#include "app/index_start.h"

#include <utility>

namespace cb {

bool IndexStart::DataOpened() {
  readAfterPaint_ = false;
  return onStart_;
}

// Cards that settle before the window has painted them (the usual start:
// the first role's cards are in before the window shows) wait for that
// paint, which making the search and reading the index would otherwise come
// before.
IndexStart::Step IndexStart::CardsSettled() {
  if (!onStart_) return Step::Wait;
  if (painted_) return Step::ReadIndex;
  readAfterPaint_ = true;
  return Step::Wait;
}

IndexStart::Step IndexStart::CardsPainted() {
  if (painted_) return Step::Wait;
  painted_ = true;
  return std::exchange(readAfterPaint_, false) ? Step::ReadShortly : Step::Wait;
}

std::vector<IndexStart::Received> IndexStart::TakeHeld() { return std::exchange(held_, {}); }

}  // namespace cb
