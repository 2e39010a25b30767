// The card panel: CardList shows the sixteen cards of a role, each drawn
// from the four-element card template (card picture, frame picture, name,
// description).
//
// Card files, n from 1 to 16: <Configuration>/<role>/卡牌<n> followed by
// ".jpg", ".card_name" and ".card_description"; the frame picture is one
// file shared by every card. A description holding exactly two pieces
// around "#FUGE#" shows its second piece; any other description is shown
// untranslated at first and then replaced by its translation from English to
// Chinese, fetched card by card in card order off the window's thread. A
// translation that fails (nothing came back for a non-empty text) leaves the
// untranslated text in place.
//
// Cards are loaded into values (CardValue) by the background work and shown
// on the window's thread: at start-up whole, in card order; on a role switch
// every card's frame, name and description at once, then each picture as it
// is decoded.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/work/background_work.h"
#include "app/cards/card_picture_store.h"
#include "files/data_folder.h"
#include "app/cards/translation_memory.h"
#include "app/cards/translation_progress.h"
#include "base/types.h"
#include "files/card_files.h"
#include "platform/ui/element_template.h"
#include "platform/ui/ico_listbox_ex.h"
#include "platform/ui/picture.h"
#include "platform/ui/window_ex.h"
#include "translate/card_text.h"
#include "translate/translate.h"
#include "translate/translate_outcome.h"
#include "search/card_state.h"

namespace cb {

// The card template's elements.
inline constexpr int kCardPictureElement = 0;
inline constexpr int kFrameElement = 1;
inline constexpr int kNameElement = 2;
inline constexpr int kDescriptionElement = 3;
inline constexpr int kCardCount = 16;

// Card n's files in <Configuration>/<role> (see CardFilesOf).
CardFiles CardFilesIn(const Text& configuration, const Text& role, int n);

// The 84-byte font descriptor: the face as UTF-16LE with its zero unit from
// offset 0 (cut to 31 units and the terminator), the five values as
// little-endian 32-bit integers at 64, 68, 72, 76 and 80, zeros elsewhere.
Bytes MakeFontBlock(const Text& face, std::int32_t first, std::int32_t second, std::int32_t third,
                    std::int32_t fourth, std::int32_t fifth);

// How the card template draws its two pictures: the card picture's and the
// frame's box and the list's device pixel ratio. Asked on the window's
// thread; the value travels to the workers that decode.
struct CardFits {
  platform::PictureFit picture;
  platform::PictureFit frame;
};

// Where a shown description came from.
enum class DescriptionOrigin {
  Stored,      // the translation behind "#FUGE#"
  Pending,     // untranslated, its translation still to come
  Translated,  // the service's translation
  Failed,      // untranslated: nothing came back
};

// One card as its files give it, ready to be shown: the picture at its drawn
// size, so showing it costs the window's thread no decoding or scaling. The
// texts stay 936 bytes (half their UI string's size); an item converts only
// the start it can show.
struct CardValue {
  int number = 0;             // 1 to 16; shown by item number - 1
  platform::Picture picture;  // decoded and fitted to the card picture element
  Text name;
  // As shown: the stored or remembered translation, or the whole
  // untranslated description.
  Text description;
  // The English source beside a stored or remembered translation; empty when
  // the description shown is the source itself.
  Text source;
  // True when the description is untranslated and a translation is to come.
  bool translationPending = false;
  // True when the description shown is a translation remembered from an
  // earlier reply.
  bool remembered = false;
  // How the name and description files were written.
  CardTextEncoding nameEncoding = CardTextEncoding::Gbk;
  CardTextEncoding descriptionEncoding = CardTextEncoding::Gbk;
};

// What a card shows now and where it came from: the card view and copying
// take the card from here, never from its files again. Texts in 936 bytes,
// converted when the card view or the clipboard takes them.
struct ShownCard {
  Text role;
  int number = 0;
  Text pictureFile;
  Text name;
  Text description;  // as shown
  Text source;       // the English source beside a translation; empty: none
  DescriptionOrigin origin = DescriptionOrigin::Pending;
  CardTextEncoding nameEncoding = CardTextEncoding::Gbk;
  CardTextEncoding descriptionEncoding = CardTextEncoding::Gbk;
};

// The text of a card's name or description file, in whichever encoding its
// editor wrote it (ReadCardText); a missing file gives an empty 936 text.
DecodedCardText ReadCardFile(const Text& path);

// Loads card n of the role with no UI call, reading its files in this order:
// picture, name, description, each text in the encoding its file was written
// in (ReadCardFile). The
// picture is decoded here, on the calling thread, to the given fit; big
// files go through the store (null: none). A description to translate is
// shown translated at once when `recall` gives its translation.
using RecallTranslation = std::function<std::optional<Text>(const Text& source)>;
CardValue LoadCard(const DataPaths& data, const Text& role, int n,
                   const platform::PictureFit& pictureFit, CardPictureStore* store = nullptr,
                   const RecallTranslation& recall = {});

// LoadCard without the picture: the name and description only.
CardValue LoadCardTexts(const DataPaths& data, const Text& role, int n, const RecallTranslation& recall = {});

// The frame picture shared by every card, decoded to the given fit.
platform::Picture LoadFramePicture(const DataPaths& data, const platform::PictureFit& frameFit,
                                   CardPictureStore* store = nullptr);

// The card panel over CardList, its caption band (where the translation
// progress shows) and the program's background work. Window's thread only.
class CardPanel : public QObject {
  Q_OBJECT

 public:
  struct Parts {
    platform::IcoListboxEx* cardList = nullptr;
    platform::WindowEx* band = nullptr;
  };

  CardPanel(Parts parts, BackgroundWork& work, CardPictureStore& store, QObject* parent = nullptr);
  ~CardPanel() override;

  // Where the cards are read from and where translations are asked.
  void setData(const DataPaths& data) { data_ = data; }
  const DataPaths& data() const { return data_; }
  // Runs still translating ask the new service from their next request on.
  void setServiceUrl(const Text& url);
  Text serviceUrl() const;
  // How every request is made (certificate check, time limits); runs still
  // translating use them from their next request on.
  void setRequestOptions(const TranslationRequestOptions& options);
  TranslationRequestOptions requestOptions() const;
  // Where translations received are remembered and recalled (null: none);
  // it lives as long as the background work.
  void setTranslationMemory(TranslationMemory* memory) { memory_ = memory; }

  // Binds the card template to CardList (stored in CardTemplate) and gives it
  // its four elements.
  void SetUpCardTemplate();

  // Fills the sixteen empty CardList items with the role's cards: loaded side
  // by side in the background for the fits the template gives, each shown
  // here in card order as soon as it is ready; the pending translations then
  // run in the background like a reload's, so the window is shown and handles
  // input while they are fetched. A reload supersedes them.
  void FillCardsAtStartup(const Text& role);

  // Starts loading the role's start-up cards now, before the rest of the
  // window is ready, so that they decode beside the role pictures; the next
  // FillCardsAtStartup for the same role takes them.
  void PrefetchStartup(const Text& role);

  // Starts refilling CardList with the role's cards, superseding every
  // earlier run, and returns at once: the list reset (the previous cards
  // released off this thread) and all sixteen cards shown with their frame,
  // name and description together, then each card's picture as soon as it
  // is decoded (a slow one holds up only its own card), and, from the
  // moment the texts show, the pending translations in card order. The run
  // settles when every picture and translation is in. A superseded run
  // shows nothing more and sends no further request.
  void ReloadCards(const Text& role);

  // Supersedes every run without starting another.
  void Supersede();

  // Reads the given cards (1..16) of the role shown again, after their files
  // changed, and shows each in place when loaded: the list is not reset, the
  // other cards stay as they are. A description whose text did not change
  // keeps its translation without asking again; a changed one shows
  // untranslated and is asked for. Nothing before the role's cards are in.
  void RefreshCards(const std::vector<int>& numbers);
  // Asks again, as a reload of the same role would, for the shown cards
  // whose description is untranslated (failed or still pending), leaving
  // every other card as it is. While the role's cards are still loading the
  // role is reloaded instead; with no role shown nothing happens.
  void RetryUntranslated();

  // The shown role's progress as the caption band shows it, and why its
  // last untranslated card has no translation (none when nothing failed).
  const TranslationProgress& progress() const { return progress_; }
  const std::optional<TranslateOutcome>& lastFailure() const { return lastFailure_; }

  // The role the current run shows; empty when none.
  Text role() const;

  // The card item `row` shows, or null outside the list or before it is shown.
  const ShownCard* shownCard(int row) const;

  // A run is still loading or translating.
  bool busy() const { return busy_; }

  // The fits CardTemplate gives now.
  CardFits currentFits() const;

 signals:
  // The list's items were replaced by a new run's empty ones.
  void cardsReplaced();
  // Item `row` shows new values (a card loaded or a translation arrived).
  void cardChanged(int row);
  // A translation of card `number` of the role is shown: from the service,
  // or `remembered` from an earlier reply. For search.
  void translationReceived(const Text& role, int number, const Text& translation, bool remembered);
  // Card `number` of the role is waiting for its translation (kPending) or
  // the service gave none (kFailed). For search.
  void cardStateChanged(const Text& role, int number, search::CardState state);
  // The current run finished: every card shown, every translation in.
  void settled();
  // The progress or the last failure changed.
  void progressChanged();

 private:
  struct Run;

  std::shared_ptr<Run> StartRun(const Text& role);
  // Shows every item's frame, name and description once the frame and the
  // texts are both in.
  void ShowTextsWhenIn(const std::shared_ptr<Run>& run);
  // Shows card n's picture, or keeps it until the texts are shown.
  void PictureInRun(const std::shared_ptr<Run>& run, int n, platform::Picture picture);
  void ShowCardOfRun(Run& run, CardValue card);
  void ShowCardOfRun(const Run& run, CardValue card, DescriptionOrigin origin);
  void RefreshedInRun(const std::shared_ptr<Run>& run, CardValue card);
  void TranslateInRun(const std::shared_ptr<Run>& run, std::vector<int> numbers);
  void StartTranslations(const std::shared_ptr<Run>& run);
  static RecallTranslation RecallOf(const Run& run);
  static CardValue LoadCardOfRun(const Run& run, int n, CardPictureStore* store);
  // The translation comes with the source it was asked for.
  void TranslationArrived(Run& run, int number, Text translated, Text source,
                          std::optional<TranslateOutcome> failure, bool remembered);
  void ShowProgress(const TranslationProgress& progress);
  // Settles when every card is shown whole and every translation is in.
  void SettleWhenDone(const Run& run);
  void Settle();

  Parts parts_;
  BackgroundWork& work_;
  CardPictureStore& store_;
  TranslationMemory* memory_ = nullptr;
  DataPaths data_;
  struct Service;
  std::shared_ptr<Service> service_;
  WorkRun runs_;
  std::shared_ptr<Run> run_;
  // The start-up cards loading ahead (PrefetchStartup), frame first.
  std::shared_ptr<Run> startupRun_;
  std::vector<QFuture<CardValue>> startupLoads_;
  std::vector<std::optional<ShownCard>> shown_;
  bool busy_ = false;
  TranslationProgress progress_;
  std::optional<TranslateOutcome> lastFailure_;
};

}  // namespace cb
