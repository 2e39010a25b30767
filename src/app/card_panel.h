// The card panel: CardList shows the sixteen cards of a role, each drawn
// from the four-element card template (card picture, frame picture, name,
// description).
//
// Card files, n from 1 to 16: <run directory>/Configuration/<role>/卡牌<n>
// followed by ".jpg", ".card_name" and ".card_description"; the frame picture
// is <run directory>/1级图标.jpg. A description holding exactly two pieces
// around "#FUGE#" shows its second piece; any other description is
// translated from English to Chinese.
#pragma once

#include <cstdint>

#include "base/types.h"

namespace cb {

class MainWindow;

// The 84-byte font descriptor: the face as UTF-16LE with its zero unit from
// offset 0 (cut to 31 units and the terminator), the five values as
// little-endian 32-bit integers at 64, 68, 72, 76 and 80, zeros elsewhere.
Bytes MakeFontBlock(const Text& face, std::int32_t first, std::int32_t second, std::int32_t third,
                    std::int32_t fourth, std::int32_t fifth);

// Binds the card template to CardList (stored in CardTemplate) and gives it
// its four elements.
void SetUpCardTemplate(MainWindow& window);

// Fills the sixteen empty CardList items with CurrentRole's cards on the
// window's thread, translating each description that needs it before the
// next card is filled.
void FillCardsAtStartup(MainWindow& window);

// One reload: its own copy of the role name and its generation.
struct ReloadJob {
  Text runDirectory;
  Text role;
  std::uint64_t generation = 0;
};

// Refills CardList with the job's role on a reload thread: all sixteen cards
// from the local files first (untranslated descriptions as they are), then
// the pending translations in card order. Files are read and pictures
// decoded on the calling thread; every component call is handed to the
// window's thread, and the reload stops at the first one refused because a
// newer reload superseded it or the window is going away.
void ReloadCards(const ReloadJob& job);

// Starts one detached reload thread for CurrentRole, superseding every
// earlier reload; returns at once.
void StartReload(MainWindow& window);

}  // namespace cb
