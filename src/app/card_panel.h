// The card panel: CardList shows the sixteen cards of a role, each drawn
// from the four-element card template (card picture, frame picture, name,
// description).
//
// Card files, n from 1 to 16: <run directory>/Configuration/<role>/卡牌<n>
// followed by ".jpg", ".card_name" and ".card_description"; the frame picture
// is <run directory>/1级图标.jpg. A description holding exactly two pieces
// around "#FUGE#" shows its second piece; any other description is shown
// untranslated at first and then replaced by its translation from English to
// Chinese, fetched card by card in card order on a worker thread. A
// translation that fails (nothing came back for a non-empty text) leaves the
// untranslated text in place.
//
// A card is loaded into a value (CardValue) away from the window's thread and
// handed to it whole: one hand-over shows one card.
#pragma once

#include <cstdint>
#include <vector>

#include "base/types.h"
#include "platform/ui/element_template.h"
#include "platform/ui/picture.h"

namespace cb {

class MainWindow;

// The card template's elements.
inline constexpr int kCardPictureElement = 0;
inline constexpr int kFrameElement = 1;
inline constexpr int kNameElement = 2;
inline constexpr int kDescriptionElement = 3;

// <run directory>/Configuration/<role>/卡牌<n>, the base of card n's files
// (".jpg", ".card_name", ".card_description" follow it).
Text CardBase(const Text& runDirectory, const Text& role, int n);

// The 84-byte font descriptor: the face as UTF-16LE with its zero unit from
// offset 0 (cut to 31 units and the terminator), the five values as
// little-endian 32-bit integers at 64, 68, 72, 76 and 80, zeros elsewhere.
Bytes MakeFontBlock(const Text& face, std::int32_t first, std::int32_t second, std::int32_t third,
                    std::int32_t fourth, std::int32_t fifth);

// How the card template draws its two pictures: the card picture's and the
// frame's box and the list's device pixel ratio. Asked on the window's
// thread; the value travels to the threads that decode.
struct CardFits {
  platform::PictureFit picture;
  platform::PictureFit frame;
};

// The fits CardTemplate gives now (window's thread).
CardFits CurrentCardFits();

// One card as its files give it, ready to be shown: the picture at its drawn
// size and the texts already in the UI's characters, so showing it costs the
// window's thread only the layout of what the boxes show.
struct CardValue {
  int number = 0;             // 1 to 16; shown by item number - 1
  platform::Picture picture;  // decoded and fitted to the card picture element
  platform::ElementText name;
  // The stored translation, or the whole untranslated description.
  platform::ElementText description;
  // True when the description is untranslated and a translation is to come.
  bool translationPending = false;
};

// Loads card n of the role with no UI call, reading its files in this order:
// picture, name, description, and the description once more for the
// untranslated text when it does not split into exactly two pieces. The
// picture is decoded here, on the calling thread, to the given fit.
CardValue LoadCard(const Text& runDirectory, const Text& role, int n,
                   const platform::PictureFit& pictureFit);

// The frame picture shared by every card, decoded to the given fit.
platform::Picture LoadFramePicture(const Text& runDirectory, const platform::PictureFit& frameFit);

// On the window's thread: the card's component calls in their order,
// picture, frame, name (in the name colour), description.
void ShowCard(const CardValue& card, const platform::Picture& frame);

// Binds the card template to CardList (stored in CardTemplate) and gives it
// its four elements.
void SetUpCardTemplate(MainWindow& window);

// Fills the sixteen empty CardList items with CurrentRole's cards: the cards
// are loaded side by side on helper threads, for the fits the template
// gives, and the window's thread shows each in card order as soon as it is
// ready; the pending translations then run on a worker thread like a
// reload's, so the window is shown and handles input while they are
// fetched. A role selection supersedes them.
void FillCardsAtStartup(MainWindow& window);

// One run of the card panel: its own copy of the role name, its generation
// and the window whose components it changes (only inside hand-overs to the
// window's thread, which the gate refuses once the window is going away).
struct ReloadJob {
  Text runDirectory;
  Text role;
  std::uint64_t generation = 0;
  CardFits fits;
  MainWindow* window = nullptr;
};

// Refills CardList with the job's role on a reload thread: the list reset
// (the previous cards released on this thread), then the cards loaded side
// by side on helper threads and handed to the window's thread whole, in
// card order, then the pending translations in card order, one hand-over
// each. Stops at the first hand-over refused because a newer run superseded
// it or the window is going away, and sends no request once superseded.
void ReloadCards(const ReloadJob& job);

// The pending phase shared by start-up and reloads: for each card number in
// order, the description read again, translated, and handed over with the
// translation progress shown in the caption band.
void TranslatePendingCards(const ReloadJob& job, const std::vector<int>& pendingCards);

// Starts one detached reload thread for CurrentRole, superseding every
// earlier run; returns at once.
void StartReload(MainWindow& window);

}  // namespace cb
