#include "app/card_panel.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "app/browser_state.h"
#include "app/main_window.h"
#include "app/side_by_side.h"
#include "base/concat.h"
#include "files/read_file.h"
#include "platform/ui/element_template.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/picture_cache.h"
#include "text/bytes.h"
#include "text/local.h"
#include "text/number_text.h"
#include "text/path_separator.h"
#include "text/split.h"
#include "translate/code_page.h"
#include "translate/translate.h"

namespace cb {
namespace {

constexpr int kCardCount = 16;
constexpr std::int32_t kNameColour = -657931;  // 0xFFF5F5F5
constexpr std::size_t kFontBlockSize = 84;
constexpr std::size_t kFaceFieldSize = 64;

Text Separator() { return Text(std::string_view(&kPathSeparator, 1)); }

Text ReadText(const Text& path) { return BytesToText(ReadWholeFile(path)); }

// Decoded bounded by the fit and brought to exactly its drawn size here, so
// the window's thread finds the picture ready and scales nothing. Big files
// are decoded once for the same fit: going back to a role takes its
// pictures from the card picture store instead of decoding them again.
platform::Picture LoadFittedPicture(const Bytes& bytes, const platform::PictureFit& fit) {
  return platform::CardPictureCache().Get(
      bytes, fit, [&] { return platform::FitPictureToBox(platform::LoadImageEx(bytes, fit), fit); });
}

Text DescriptionPath(const Text& base) { return TextConcat(base, ".card_description"); }

void SetDescription(int item, const platform::ElementText& text) {
  platform::ControlSetElemData_Text(CardTemplate, item, kDescriptionElement, text);
}

void ShowProgress(MainWindow& window, const platform::TranslationProgress& progress) {
  window.frameComponent()->setTranslationProgress(progress);
}

// The description translated from English to Chinese.
Text TranslateDescription(const Text& source) {
  return TranslateText(source, Text("en"), Text("zh"));
}

bool Superseded(const ReloadJob& job) { return LatestReload.load() != job.generation; }

// Runs the work on the window's thread for the job; refused (false) once a
// newer run exists, the gate is closed or the template has gone.
bool HandOver(const ReloadJob& job, const std::function<void()>& work) {
  if (Superseded(job)) return false;
  bool applied = false;
  const bool ran = platform::RunOnGuiThread([&] {
    if (Superseded(job) || !CardTemplate) return;
    work();
    applied = true;
  });
  return ran && applied;
}

// Loads the job's frame (as number 0, its picture in the value's picture)
// and sixteen cards side by side on helper threads; each card's files are
// still read in their order. Once the job is superseded the rest come empty.
std::unique_ptr<SideBySide<CardValue>> StartLoadingCards(const ReloadJob& job, bool background) {
  return std::make_unique<SideBySide<CardValue>>(
      kCardCount + 1,
      [runDirectory = job.runDirectory, role = job.role, fits = job.fits,
       generation = job.generation](int k) {
        if (LatestReload.load() != generation) return CardValue{};
        if (k > 0) return LoadCard(runDirectory, role, k, fits.picture);
        CardValue frame;
        frame.picture = LoadFramePicture(runDirectory, fits.frame);
        return frame;
      },
      SideBySide<CardValue>::Options{.maxHelpers = 4, .background = background});
}

}  // namespace

Text CardBase(const Text& runDirectory, const Text& role, int n) {
  return TextConcat(runDirectory, Separator(), "Configuration", Separator(), role, Separator(),
                    LocalText("卡牌"), IntegerToText(n));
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

CardFits CurrentCardFits() {
  return CardFits{platform::ControlGetElemFit(CardTemplate, kCardPictureElement),
                  platform::ControlGetElemFit(CardTemplate, kFrameElement)};
}

CardValue LoadCard(const Text& runDirectory, const Text& role, int n,
                   const platform::PictureFit& pictureFit) {
  const Text base = CardBase(runDirectory, role, n);
  CardValue card;
  card.number = n;
  card.picture = LoadFittedPicture(ReadWholeFile(TextConcat(base, ".jpg")), pictureFit);
  card.name = platform::ElementText(ReadText(TextConcat(base, ".card_name")));
  const TextList pieces = TextSplit(ReadText(DescriptionPath(base)), Text("#FUGE#"));
  if (pieces.size() == 2) {
    card.description = platform::ElementText(pieces.items()[1]);
  } else {
    card.description = platform::ElementText(ReadText(DescriptionPath(base)));
    card.translationPending = true;
  }
  return card;
}

platform::Picture LoadFramePicture(const Text& runDirectory, const platform::PictureFit& frameFit) {
  return LoadFittedPicture(
      ReadWholeFile(TextConcat(runDirectory, Separator(), LocalText("1级图标.jpg"))), frameFit);
}

void ShowCard(const CardValue& card, const platform::Picture& frame) {
  const int item = card.number - 1;
  platform::ControlSetElemData_Imsge(CardTemplate, item, kCardPictureElement, card.picture);
  platform::ControlSetElemData_Imsge(CardTemplate, item, kFrameElement, frame);
  platform::ControlSetElemData_Text(CardTemplate, item, kNameElement, card.name, kNameColour);
  SetDescription(item, card.description);
}

void SetUpCardTemplate(MainWindow& window) {
  CardTemplate = platform::ControlGetBindControl(window.cardList());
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

void FillCardsAtStartup(MainWindow& window) {
  ReloadJob job{window.runDirectory(), CurrentRole, ++LatestReload, CurrentCardFits(), &window};
  std::vector<int> pending;
  {
    // Each card is shown as soon as it is loaded, while the helpers load the
    // next ones.
    const auto loading = StartLoadingCards(job, false);
    const platform::Picture frame = loading->Take(0).picture;
    for (int n = 1; n <= kCardCount; ++n) {
      const CardValue card = loading->Take(n);
      ShowCard(card, frame);
      if (card.translationPending) pending.push_back(n);
    }
  }
  ShowProgress(window, {0, 0, static_cast<int>(pending.size())});
  if (!pending.empty())
    StartCountedThread([job = std::move(job), pending = std::move(pending)] {
      TranslatePendingCards(job, pending);
    });
}

void ReloadCards(const ReloadJob& job) {
  auto loading = StartLoadingCards(job, true);
  const platform::Picture frame = loading->Take(0).picture;
  {
    // The previous cards' texts and pictures are released here, not on the
    // window's thread, and at once: not held through the translations.
    platform::ItemLeftovers previous;
    if (!HandOver(job, [&] {
          platform::DeleteItem_IcoListboxEx(CardTemplate->list(), -1, 1, &previous);
          platform::InsertItem_IcoListboxEx(CardTemplate->list(), std::nullopt, kCardCount);
        }))
      return;
  }
  std::vector<int> pending;
  for (int n = 1; n <= kCardCount; ++n) {
    const CardValue card = loading->Take(n);
    if (card.translationPending) pending.push_back(n);
    const bool last = n == kCardCount;
    const int pendingCount = static_cast<int>(pending.size());
    if (!HandOver(job, [&] {
          ShowCard(card, frame);
          if (last) ShowProgress(*job.window, {0, 0, pendingCount});
        }))
      return;
  }
  loading.reset();
  TranslatePendingCards(job, pending);
}

void TranslatePendingCards(const ReloadJob& job, const std::vector<int>& pendingCards) {
  platform::TranslationProgress progress{0, 0, static_cast<int>(pendingCards.size())};
  for (int m : pendingCards) {
    const Text source = ReadText(DescriptionPath(CardBase(job.runDirectory, job.role, m)));
    if (Superseded(job)) return;  // no request for a superseded run
    const Text translated = TranslateDescription(source);
    const bool failed = translated.empty() && !source.empty();
    ++(failed ? progress.failed : progress.done);
    const platform::ElementText shown(translated);
    if (!HandOver(job, [&] {
          if (!failed) SetDescription(m - 1, shown);
          ShowProgress(*job.window, progress);
        }))
      return;
  }
}

void StartReload(MainWindow& window) {
  ReloadJob job{window.runDirectory(), CurrentRole, ++LatestReload, CurrentCardFits(), &window};
  // The superseded run's counts go at once; this run shows its own.
  ShowProgress(window, {});
  StartCountedThread([job = std::move(job)] { ReloadCards(job); });
}

}  // namespace cb
