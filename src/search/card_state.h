// Where a card's description stands: translated (and how) or still to be.
#pragma once

#include <cstdint>

namespace cb::search {

enum class CardState : std::uint8_t {
  kStored,      // a translation behind "#FUGE#" in its file
  kReceived,    // translated by the service this run
  kRemembered,  // translated from the remembered translations
  kPending,     // sent to the service, no answer yet
  kFailed,      // the service gave no translation
  kNeverAsked,  // no stored translation, not sent this run
};

// A set of states, one bit each.
using CardStates = std::uint8_t;

constexpr CardStates StateBit(CardState state) {
  return static_cast<CardStates>(1u << static_cast<unsigned>(state));
}

// The cards that still want a translation.
inline constexpr CardStates kUntranslatedStates =
    StateBit(CardState::kPending) | StateBit(CardState::kFailed) | StateBit(CardState::kNeverAsked);

}  // namespace cb::search
