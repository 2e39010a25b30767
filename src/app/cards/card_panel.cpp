#include "app/cards/card_panel.h"

#include <QFuture>
#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "app/cards/card_template.h"
#include "base/concat.h"
#include "files/card_files.h"
#include "files/path_join.h"
#include "files/read_file.h"
#include "platform/http/abandon.h"
#include "platform/ui/element_template.h"
#include "platform/ui/qt_text.h"
#include "text/bytes.h"
#include "text/local.h"
#include "text/number_text.h"
#include "text/stored_translation.h"
#include "translate/code_page.h"
#include "translate/translate.h"

namespace cb {
namespace {

// A card whose description shows its English text: still to be translated,
// or asked for again after a failure.
bool Untranslated(DescriptionOrigin origin) {
  return origin == DescriptionOrigin::Pending || origin == DescriptionOrigin::Failed;
}

constexpr std::int32_t kNameColour = -657931;  // 0xFFF5F5F5
constexpr std::size_t kFontBlockSize = 84;
constexpr std::size_t kFaceFieldSize = 64;
// Frame and cards of a start-up run, loaded as numbers 0 (the frame) to 16.
constexpr int kLoadCount = kCardCount + 1;

Text ReadText(const Text& path) { return ReadCardFile(path).text; }

// Decoded bounded by the fit and brought to exactly its drawn size here, so
// the window's thread finds the picture ready and scales nothing. Big files
// are decoded once for the same fit: going back to a role takes its
// pictures from the store instead of decoding them again.
platform::Picture LoadFittedPicture(const Text& path, const platform::PictureFit& fit,
                                    CardPictureStore* store) {
  const auto make = [&](const platform::PictureData& data) {
    return platform::FitPictureToBox(platform::LoadImageEx(data, fit), fit);
  };
  return store ? store->GetFile(path, fit, make) : CardPictureStore::MakeFromFile(path, make);
}

void SetDescription(int item, const Text& text) {
  platform::ControlSetElemData_Text(CardTemplate, item, kDescriptionElement, text);
}

// The description translated from English to Chinese by the service at url,
// with the reason when nothing came.
TranslateOutcome TranslateDescription(const Text& url, const Text& source,
                                      const TranslationRequestOptions& options) {
  return TranslateTextWithOutcome(url, source, Text("en"), Text("zh"), options);
}

}  // namespace

// The service's address, read by each request as it is made.
struct CardPanel::Service {
  mutable std::mutex mutex;
  Text url;
  TranslationRequestOptions options;
  Text Url() const {
    std::lock_guard lock(mutex);
    return url;
  }
  TranslationRequestOptions Options() const {
    std::lock_guard lock(mutex);
    return options;
  }
};

// One run of the card panel: its own copy of the role name and the paths,
// its number (a newer run supersedes it) and what it has received so far.
struct CardPanel::Run {
  std::uint64_t number = 0;
  DataPaths data;
  Text role;
  std::shared_ptr<const Service> service;
  TranslationMemory* memory = nullptr;
  CardFits fits;
  // The frame and the sixteen cards' texts as they come in, shown together.
  std::optional<platform::Picture> frameIn;
  std::optional<std::vector<CardValue>> textsIn;
  // Card pictures decoded before the texts were shown, by card number - 1.
  std::vector<std::optional<platform::Picture>> picturesIn =
      std::vector<std::optional<platform::Picture>>(kCardCount);
  platform::Picture frame;
  // Every item shows its frame, name and description.
  bool listReset = false;
  // Card pictures still to be shown.
  int picturesLeft = kCardCount;
  std::vector<int> pending;
  TranslationProgress progress;
  // Every card is shown whole, its picture included.
  bool allShown = false;
  // Cards whose files changed before the run had shown them all.
  std::vector<int> refreshWhenShown;
  // Cards whose first translation (asked with the run) has come back.
  std::set<int> asked;
  // The run's own request for the card is still to be made or to come back.
  bool TranslationComing(int n) const {
    return !asked.contains(n) && std::find(pending.begin(), pending.end(), n) != pending.end();
  }
};

CardFiles CardFilesIn(const Text& configuration, const Text& role, int n) {
  return CardFilesOf(PathJoin(configuration, role), n);
}

Bytes MakeFontBlock(const Text& face, std::int32_t first, std::int32_t second, std::int32_t third,
                    std::int32_t fourth, std::int32_t fifth) {
  std::string block(kFontBlockSize, '\0');
  const Bytes utf16 = LocalTextToUtf16(face);
  // A face longer than the field keeps its first 31 units and a terminator.
  block.replace(0, std::min(utf16.size(), kFaceFieldSize - 2), utf16.view().substr(0, kFaceFieldSize - 2));
  std::size_t offset = kFaceFieldSize;
  for (std::int32_t value : {first, second, third, fourth, fifth}) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) block[offset++] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  }
  return Bytes(std::move(block));
}

DecodedCardText ReadCardFile(const Text& path) { return ReadCardText(ReadWholeFile(path)); }

namespace {

// The card's name and description from its files, in that order.
void ReadCardTexts(CardValue& card, const CardFiles& files, const RecallTranslation& recall) {
  DecodedCardText name = ReadCardFile(files.name);
  card.name = std::move(name.text);
  card.nameEncoding = name.encoding;
  DecodedCardText description = ReadCardFile(files.description);
  card.descriptionEncoding = description.encoding;
  if (auto stored = StoredTranslationOf(description.text)) {
    card.description = std::move(stored->translation);
    card.source = std::move(stored->source);
  } else {
    Text whole = std::move(description.text);
    card.translationPending = true;
    if (std::optional<Text> kept = recall ? recall(whole) : std::nullopt) {
      card.description = std::move(*kept);
      card.remembered = true;
      card.translationPending = false;
      card.source = std::move(whole);
    } else {
      card.description = std::move(whole);
    }
  }
}

}  // namespace

CardValue LoadCard(const DataPaths& data, const Text& role, int n,
                   const platform::PictureFit& pictureFit, CardPictureStore* store,
                   const RecallTranslation& recall) {
  const CardFiles files = CardFilesIn(data.configuration, role, n);
  CardValue card;
  card.number = n;
  card.picture = LoadFittedPicture(files.picture, pictureFit, store);
  ReadCardTexts(card, files, recall);
  return card;
}

CardValue LoadCardTexts(const DataPaths& data, const Text& role, int n, const RecallTranslation& recall) {
  CardValue card;
  card.number = n;
  ReadCardTexts(card, CardFilesIn(data.configuration, role, n), recall);
  return card;
}

platform::Picture LoadFramePicture(const DataPaths& data, const platform::PictureFit& frameFit,
                                   CardPictureStore* store) {
  return LoadFittedPicture(data.framePicture, frameFit, store);
}

CardPanel::CardPanel(Parts parts, BackgroundWork& work, CardPictureStore& store, QObject* parent)
    : QObject(parent),
      parts_(parts),
      work_(work),
      store_(store),
      service_(std::make_shared<Service>()),
      shown_(kCardCount) {}

void CardPanel::setServiceUrl(const Text& url) {
  std::lock_guard lock(service_->mutex);
  service_->url = url;
}

Text CardPanel::serviceUrl() const { return service_->Url(); }

void CardPanel::setRequestOptions(const TranslationRequestOptions& options) {
  std::lock_guard lock(service_->mutex);
  service_->options = options;
}

TranslationRequestOptions CardPanel::requestOptions() const { return service_->Options(); }

CardPanel::~CardPanel() { runs_.Supersede(); }

// Translations remembered for the run's service, if remembering is on.
RecallTranslation CardPanel::RecallOf(const Run& run) {
  if (!run.memory || !run.memory->enabled()) return {};
  return [memory = run.memory, url = run.service->Url()](const Text& source) {
    return memory->Recall(url, source);
  };
}

CardValue CardPanel::LoadCardOfRun(const Run& run, int n, CardPictureStore* store) {
  return LoadCard(run.data, run.role, n, run.fits.picture, store, RecallOf(run));
}

CardFits CardPanel::currentFits() const {
  return CardFits{platform::ControlGetElemFit(CardTemplate, kCardPictureElement),
                  platform::ControlGetElemFit(CardTemplate, kFrameElement)};
}

void CardPanel::SetUpCardTemplate() {
  CardTemplate = platform::ControlGetBindControl(parts_.cardList);
  platform::ControlInsertElem(CardTemplate, 4);
  platform::ControlSetElemAttribute_Imsge(CardTemplate, kCardPictureElement, 23, 41, 190, 140);
  platform::ControlSetElemAttribute_Imsge(CardTemplate, kFrameElement, 0, 0, 235, 359);
  {
    const Bytes font = MakeFontBlock(LocalText("宋体"), 13, 0, 0, 0, 5);
    platform::ControlSetElemAttribute_Text(CardTemplate, kNameElement, 20, 189, 200, 14, font);
  }
  {
    const Bytes font = MakeFontBlock(LocalText("宋体"), 13, 0, 0, 0, 5);
    platform::ControlSetElemAttribute_Text(CardTemplate, kDescriptionElement, 36, 220, 170, 90,
                                           font);
  }
  // Screen readers and tooltips take the card's name and description from these.
  platform::ControlSetElemPurpose(CardTemplate, kNameElement, platform::ElementPurpose::Name);
  platform::ControlSetElemPurpose(CardTemplate, kDescriptionElement,
                                  platform::ElementPurpose::Description);
}

std::shared_ptr<CardPanel::Run> CardPanel::StartRun(const Text& role) {
  auto run = std::make_shared<Run>();
  run->number = runs_.Next();
  run->data = data_;
  run->role = role;
  run->service = service_;
  run->memory = memory_;
  run->fits = currentFits();
  run_ = run;
  busy_ = true;
  // The superseded run's counts go at once; this run shows its own.
  ShowProgress({});
  return run;
}

void CardPanel::PrefetchStartup(const Text& role) {
  startupRun_ = StartRun(role);
  startupLoads_.clear();
  // The frame and the cards are loaded side by side in the background, in
  // the order they show.
  for (int k = 0; k < kLoadCount; ++k)
    startupLoads_.push_back(work_.Compute(WorkLane::Decode, kVisiblePriority,
                                          [run = startupRun_, store = &store_, k] {
                                            if (k > 0) return LoadCardOfRun(*run, k, store);
                                            CardValue frame;
                                            frame.picture = LoadFramePicture(run->data, run->fits.frame, store);
                                            return frame;
                                          }));
}

void CardPanel::FillCardsAtStartup(const Text& role) {
  if (!startupRun_ || startupRun_ != run_ || startupRun_->role != role ||
      !runs_.IsCurrent(startupRun_->number))
    PrefetchStartup(role);
  const std::shared_ptr<Run> run = std::move(startupRun_);
  std::vector<QFuture<CardValue>> loading = std::move(startupLoads_);
  startupRun_.reset();
  startupLoads_.clear();
  // Each card is shown here as soon as it is loaded, while the next ones load.
  // A stopped background (the program ending) gives no results: the cards
  // are then loaded here.
  const auto take = [&](int k) {
    QFuture<CardValue>& future = loading[static_cast<std::size_t>(k)];
    future.waitForFinished();
    if (future.resultCount() > 0) return future.takeResult();
    if (k > 0) return LoadCardOfRun(*run, k, &store_);
    CardValue frame;
    frame.picture = LoadFramePicture(run->data, run->fits.frame, &store_);
    return frame;
  };
  run->frame = take(0).picture;
  run->listReset = true;
  for (int n = 1; n <= kCardCount && runs_.IsCurrent(run->number); ++n) ShowCardOfRun(*run, take(n));
  run->picturesLeft = 0;
  run->allShown = true;
  StartTranslations(run);
}

// The frame and the sixteen cards' texts come first, so that every item
// shows at once with its frame, name and description; each card's picture
// follows when it is decoded, so a slow picture holds up only its own card.
void CardPanel::ReloadCards(const Text& role) {
  const std::shared_ptr<Run> run = StartRun(role);
  const std::uint64_t number = run->number;
  // Runs `part` (the reading and decoding) on the decode lane and hands what
  // it gives back to this thread, where it is shown into the run.
  const auto load = [this, &number, &run](int priority, auto part) {
    work_.Run(WorkLane::Decode, priority,
              [this, owner = GuardOf(this), &work = work_, runs = runs_, run, number, part, store = &store_] {
                // Superseded before its turn: dropped unread.
                if (!runs.IsCurrent(number)) return;
                work.Post(owner, [this, run, given = part(*run, store)]() mutable { given(*this, run); });
              });
  };
  using Given = std::function<void(CardPanel&, const std::shared_ptr<Run>&)>;
  load(kVisiblePriority, [](const Run& r, CardPictureStore* store) -> Given {
    return [frame = LoadFramePicture(r.data, r.fits.frame, store)](CardPanel& panel, const std::shared_ptr<Run>& in) {
      in->frameIn = frame;
      panel.ShowTextsWhenIn(in);
    };
  });
  load(kVisiblePriority, [](const Run& r, CardPictureStore*) -> Given {
    auto texts = std::make_shared<std::vector<CardValue>>();
    const RecallTranslation recall = RecallOf(r);
    for (int n = 1; n <= kCardCount; ++n) texts->push_back(LoadCardTexts(r.data, r.role, n, recall));
    return [texts](CardPanel& panel, const std::shared_ptr<Run>& in) {
      in->textsIn = std::move(*texts);
      panel.ShowTextsWhenIn(in);
    };
  });
  for (int n = 1; n <= kCardCount; ++n)
    load(kNormalPriority, [n](const Run& r, CardPictureStore* store) -> Given {
      const Text file = CardFilesIn(r.data.configuration, r.role, n).picture;
      return [n, picture = LoadFittedPicture(file, r.fits.picture, store)](CardPanel& panel,
                                                                          const std::shared_ptr<Run>& in) {
        panel.PictureInRun(in, n, picture);
      };
    });
}

void CardPanel::Supersede() {
  runs_.Supersede();
  run_.reset();
  ShowProgress({});
  if (busy_) Settle();
}

void CardPanel::RetryUntranslated() {
  if (!run_) return;
  const std::shared_ptr<Run> shown = run_;
  if (!shown->allShown) {
    ReloadCards(shown->role);
    return;
  }
  std::vector<int> untranslated;
  for (const auto& card : shown_)
    if (card && (card->origin == DescriptionOrigin::Failed || card->origin == DescriptionOrigin::Pending))
      untranslated.push_back(card->number);
  const std::shared_ptr<Run> run = StartRun(shown->role);
  run->frame = shown->frame;
  run->listReset = true;
  run->picturesLeft = 0;
  run->allShown = true;
  run->pending = std::move(untranslated);
  StartTranslations(run);
}

Text CardPanel::role() const { return run_ ? run_->role : Text(); }

void CardPanel::ShowTextsWhenIn(const std::shared_ptr<Run>& run) {
  if (!runs_.IsCurrent(run->number) || run_ != run || run->listReset || !run->frameIn || !run->textsIn) return;
  run->frame = std::move(*run->frameIn);
  run->frameIn.reset();
  // The previous cards' texts and pictures are released in the background,
  // not here, but ahead of this run's card pictures: behind them, a role of
  // megabyte texts would be held twice until the new one had loaded.
  auto previous = std::make_shared<platform::ItemLeftovers>();
  platform::DeleteItem_IcoListboxEx(parts_.cardList, -1, 1, previous.get());
  platform::InsertItem_IcoListboxEx(parts_.cardList, std::nullopt, kCardCount);
  auto previousCards = std::make_shared<std::vector<std::optional<ShownCard>>>(
      std::exchange(shown_, std::vector<std::optional<ShownCard>>(kCardCount)));
  work_.Run(WorkLane::Decode, kVisiblePriority,
            [previous = std::move(previous), previousCards = std::move(previousCards)]() mutable {
              previous.reset();
              previousCards.reset();
            });
  run->listReset = true;
  emit cardsReplaced();
  std::vector<CardValue> cards = std::move(*run->textsIn);
  run->textsIn.reset();
  for (CardValue& card : cards) {
    auto& picture = run->picturesIn[static_cast<std::size_t>(card.number - 1)];
    if (picture) {
      card.picture = std::move(*picture);
      picture.reset();
      --run->picturesLeft;
    }
    ShowCardOfRun(*run, std::move(card));
  }
  run->allShown = run->picturesLeft == 0;
  StartTranslations(run);
}

void CardPanel::PictureInRun(const std::shared_ptr<Run>& run, int n, platform::Picture picture) {
  if (!runs_.IsCurrent(run->number) || run_ != run) return;
  if (!run->listReset) {
    run->picturesIn[static_cast<std::size_t>(n - 1)] = std::move(picture);
    return;
  }
  platform::ControlSetElemData_Imsge(CardTemplate, n - 1, kCardPictureElement, picture);
  emit cardChanged(n - 1);
  if (--run->picturesLeft > 0) return;
  run->allShown = true;
  if (!run->refreshWhenShown.empty()) RefreshCards(std::exchange(run->refreshWhenShown, {}));
  SettleWhenDone(*run);
}

void CardPanel::ShowCardOfRun(Run& run, CardValue card) {
  if (card.translationPending) run.pending.push_back(card.number);
  const bool remembered = card.remembered;
  const DescriptionOrigin origin = card.remembered           ? DescriptionOrigin::Translated
                                   : card.translationPending ? DescriptionOrigin::Pending
                                                             : DescriptionOrigin::Stored;
  const int item = card.number - 1;
  ShowCardOfRun(run, std::move(card), origin);
  const auto& shown = shown_[static_cast<std::size_t>(item)];
  if (remembered) emit translationReceived(run.role, shown->number, shown->description, true);
}

void CardPanel::ShowCardOfRun(const Run& run, CardValue card, DescriptionOrigin origin) {
  const int item = card.number - 1;
  platform::ControlSetElemData_Imsge(CardTemplate, item, kCardPictureElement, card.picture);
  platform::ControlSetElemData_Imsge(CardTemplate, item, kFrameElement, run.frame);
  platform::ControlSetElemData_Text(CardTemplate, item, kNameElement, card.name, kNameColour);
  SetDescription(item, card.description);
  auto& shown = shown_[static_cast<std::size_t>(item)];
  shown = ShownCard{run.role,
                    card.number,
                    CardFilesIn(run.data.configuration, run.role, card.number).picture,
                    std::move(card.name),
                    std::move(card.description),
                    std::move(card.source),
                    origin,
                    card.nameEncoding,
                    card.descriptionEncoding};
  emit cardChanged(item);
}

void CardPanel::StartTranslations(const std::shared_ptr<Run>& run) {
  if (!runs_.IsCurrent(run->number)) return;
  run->progress = {0, 0, static_cast<int>(run->pending.size())};
  ShowProgress(run->progress);
  if (run->pending.empty()) {
    SettleWhenDone(*run);
  } else {
    TranslateInRun(run, run->pending);
  }
  for (int m : run->pending) emit cardStateChanged(run->role, m, search::CardState::kPending);
  if (run->allShown && !run->refreshWhenShown.empty()) RefreshCards(std::exchange(run->refreshWhenShown, {}));
}

// Asks for the translations of the cards in `numbers`, one after another in
// that order, on the network lane.
void CardPanel::TranslateInRun(const std::shared_ptr<Run>& run, std::vector<int> numbers) {
  const std::uint64_t number = run->number;
  work_.Run(WorkLane::Network, kNormalPriority,
            [this, owner = GuardOf(this), &work = work_, runs = runs_, run, number, numbers = std::move(numbers)] {
    // Once another role is chosen this run's answers are never shown: a
    // request under way is given up rather than held open to a silent
    // service for its whole time-out, with its form and its thread.
    const platform::AbandonWhen leftBehind([&runs, number] { return !runs.IsCurrent(number); });
    for (int m : numbers) {
      Text source = ReadText(CardFilesIn(run->data.configuration, run->role, m).description);
      if (!runs.IsCurrent(number)) return;  // no request for a superseded run
      const Text url = run->service->Url();
      // A text kept since this run began (a card before with the same text)
      // is not asked for again.
      std::optional<Text> kept =
          run->memory && run->memory->enabled() ? run->memory->Recall(url, source) : std::nullopt;
      std::optional<TranslateOutcome> failure;
      Text translated;
      if (kept) {
        translated = std::move(*kept);
      } else {
        TranslateOutcome outcome = TranslateDescription(url, source, run->service->Options());
        translated = std::move(outcome.text);
        if (translated.empty() && !source.empty()) failure = std::move(outcome);
      }
      if (!failure && !kept && run->memory) run->memory->Keep(url, source, translated);
      // The next request waits until this translation is shown: a selection
      // made meanwhile then stops the run before it asks again.
      const bool remembered = kept.has_value();
      if (!work.PostAndWait(owner, [&] {
            TranslationArrived(*run, m, std::move(translated), std::move(source), std::move(failure), remembered);
          }))
        return;
    }
  });
}

void CardPanel::RefreshCards(const std::vector<int>& numbers) {
  const std::shared_ptr<Run> run = run_;
  if (!run || !runs_.IsCurrent(run->number)) return;
  if (!run->allShown) {
    // The run reads them itself, or once its cards are all in.
    run->refreshWhenShown.insert(run->refreshWhenShown.end(), numbers.begin(), numbers.end());
    return;
  }
  for (int n : numbers) {
    if (n < 1 || n > kCardCount) continue;
    work_.Run(WorkLane::Decode, kVisiblePriority,
              [this, owner = GuardOf(this), &work = work_, runs = runs_, run, n, store = &store_] {
                if (!runs.IsCurrent(run->number)) return;
                CardValue value = LoadCardOfRun(*run, n, store);
                work.Post(owner, [this, run, value = std::move(value)]() mutable {
                  RefreshedInRun(run, std::move(value));
                });
              });
  }
}

void CardPanel::RefreshedInRun(const std::shared_ptr<Run>& run, CardValue card) {
  if (!runs_.IsCurrent(run->number) || run_ != run) return;
  const int item = card.number - 1;
  const auto& before = shown_[static_cast<std::size_t>(item)];
  bool ask = card.translationPending;
  DescriptionOrigin origin = card.remembered           ? DescriptionOrigin::Translated
                             : card.translationPending ? DescriptionOrigin::Pending
                                                       : DescriptionOrigin::Stored;
  if (card.translationPending && before) {
    // The same untranslated text as before: what it shows (a translation, a
    // failure, or one still to come) stands, and nothing is asked again.
    const bool translated = before->origin == DescriptionOrigin::Translated;
    const bool untranslated = before->origin == DescriptionOrigin::Pending || before->origin == DescriptionOrigin::Failed;
    if ((translated && before->source == card.description) || (untranslated && before->description == card.description)) {
      ask = false;
      origin = before->origin;
      if (translated) {
        card.source = std::move(card.description);
        card.description = before->description;
      }
    } else if (!run->TranslationComing(card.number)) {
      ask = true;
    } else {
      ask = false;  // the run's own request reads the file when its turn comes
    }
  }
  card.translationPending = false;
  const bool remembered = std::exchange(card.remembered, false);
  ShowCardOfRun(*run, std::move(card), origin);
  if (remembered) emit translationReceived(run->role, item + 1, shown_[static_cast<std::size_t>(item)]->description, true);
  if (!ask) return;
  ++run->progress.total;
  busy_ = true;
  ShowProgress(run->progress);
  TranslateInRun(run, {item + 1});
}

void CardPanel::TranslationArrived(Run& run, int number, Text translated, Text source,
                                   std::optional<TranslateOutcome> failure, bool remembered) {
  if (!runs_.IsCurrent(run.number)) return;
  const bool failed = failure.has_value();
  const int item = number - 1;
  run.asked.insert(number);
  if (const auto& card = shown_[static_cast<std::size_t>(item)];
      card && (!Untranslated(card->origin) || card->description != source)) {
    // The file changed after this was asked: a text still untranslated is
    // asked for again as it reads now; anything else stands.
    if (Untranslated(card->origin)) {
      if (run_.get() == &run) TranslateInRun(run_, {number});
    } else {
      --run.progress.total;
      ShowProgress(run.progress);
      SettleWhenDone(run);
    }
    return;
  }
  if (failure) lastFailure_ = std::move(failure);
  ++(failed ? run.progress.failed : run.progress.done);
  if (!failed) {
    SetDescription(item, translated);
    const Text* received = &translated;
    if (auto& card = shown_[static_cast<std::size_t>(item)]) {
      // The untranslated text it replaces may be megabytes: released in the
      // background.
      auto replaced = std::make_shared<Text>(std::exchange(card->description, std::move(translated)));
      work_.Run(WorkLane::Decode, kNormalPriority, [replaced = std::move(replaced)]() mutable { replaced.reset(); });
      card->source = std::move(source);
      card->origin = DescriptionOrigin::Translated;
      received = &card->description;
    }
    emit translationReceived(run.role, number, *received, remembered);
  } else {
    if (auto& card = shown_[static_cast<std::size_t>(item)]) card->origin = DescriptionOrigin::Failed;
    emit cardStateChanged(run.role, number, search::CardState::kFailed);
  }
  ShowProgress(run.progress);
  emit cardChanged(item);
  SettleWhenDone(run);
}

const ShownCard* CardPanel::shownCard(int row) const {
  if (row < 0 || row >= kCardCount) return nullptr;
  const auto& card = shown_[static_cast<std::size_t>(row)];
  return card ? &*card : nullptr;
}

void CardPanel::ShowProgress(const TranslationProgress& progress) {
  // A failure is told only while a card shows it.
  if (progress.failed == 0) lastFailure_.reset();
  progress_ = progress;
  if (parts_.band) parts_.band->setStatusText(TranslationProgressText(progress));
  emit progressChanged();
}

void CardPanel::SettleWhenDone(const Run& run) {
  if (run.allShown && run.progress.done + run.progress.failed >= run.progress.total) Settle();
}

void CardPanel::Settle() {
  busy_ = false;
  emit settled();
}

}  // namespace cb
