#include "app/card_panel.h"

#include <functional>
#include <thread>

#include "app/browser_state.h"
#include "app/main_window.h"
#include "platform/ui/element_template.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/picture.h"
#include "text/bytes.h"
#include "text/concat.h"
#include "text/local.h"
#include "text/number_text.h"
#include "text/path_separator.h"
#include "text/read_file.h"
#include "text/split.h"
#include "translate/code_page.h"
#include "translate/translate.h"

namespace cb {
namespace {

constexpr int kCardCount = 16;
constexpr int kCardPictureElement = 0;
constexpr int kFrameElement = 1;
constexpr int kNameElement = 2;
constexpr int kDescriptionElement = 3;
constexpr std::int32_t kNameColour = -657931;  // 0xFFF5F5F5
constexpr std::size_t kFontBlockSize = 84;
constexpr std::size_t kFaceFieldSize = 64;

// A component call of a fill, and where it runs: at once on the window's
// thread during start-up, handed over by a reload. False: refused, stop.
using ComponentCall = std::function<void()>;
using CallRunner = std::function<bool(const ComponentCall&)>;

Text Separator() { return Text(std::string_view(&kPathSeparator, 1)); }

// <run directory>/Configuration/<role>/卡牌<n>, the base of card n's files.
Text CardBase(const Text& runDirectory, const Text& role, int n) {
  return TextConcat(runDirectory, Separator(), "Configuration", Separator(), role, Separator(),
                    LocalText("卡牌"), IntegerToText(n));
}

Text FramePath(const Text& runDirectory) {
  return TextConcat(runDirectory, Separator(), LocalText("1级图标.jpg"));
}

Text ReadText(const Text& path) { return BytesToText(ReadWholeFile(path)); }

Text DescriptionPath(const Text& base) { return TextConcat(base, ".card_description"); }

// Steps shared by both fills for card n: picture, frame, name, then the
// description's pieces. The card picture is handed back for the caller to
// release once the card is done.
bool FillCardCommon(const Text& base, int n, const platform::Picture& frame,
                    const CallRunner& run, platform::Picture& cardPicture, TextList& pieces) {
  const int item = n - 1;
  cardPicture = platform::LoadImageEx(ReadWholeFile(TextConcat(base, ".jpg")));
  if (!run([&] {
        platform::ControlSetElemData_Imsge(CardTemplate, item, kCardPictureElement, cardPicture);
      }))
    return false;
  if (!run([&] { platform::ControlSetElemData_Imsge(CardTemplate, item, kFrameElement, frame); }))
    return false;
  const Text name = ReadText(TextConcat(base, ".card_name"));
  if (!run([&] {
        platform::ControlSetElemData_Text(CardTemplate, item, kNameElement, name, kNameColour);
      }))
    return false;
  pieces = TextSplit(ReadText(DescriptionPath(base)), Text("#FUGE#"));
  return true;
}

bool SetDescription(const CallRunner& run, int item, const Text& text) {
  return run([&] { platform::ControlSetElemData_Text(CardTemplate, item, kDescriptionElement, text); });
}

// The description translated from English to Chinese.
Text TranslateDescription(const Text& source) {
  return TranslateText(source, Text("en"), Text("zh"));
}

// Hands a reload's call to the window's thread; refused once a newer reload
// exists, the gate is closed or the window has gone.
bool HandOver(std::uint64_t generation, const ComponentCall& call) {
  if (LatestReload.load() != generation) return false;
  bool applied = false;
  const bool ran = platform::RunOnGuiThread([&] {
    if (LatestReload.load() != generation || !CardTemplate) return;
    call();
    applied = true;
  });
  return ran && applied;
}

}  // namespace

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
  const CallRunner now = [](const ComponentCall& call) {
    call();
    return true;
  };
  platform::Picture frame = platform::LoadImageEx(ReadWholeFile(FramePath(window.runDirectory())));
  for (int n = 1; n <= kCardCount; ++n) {
    const Text base = CardBase(window.runDirectory(), CurrentRole, n);
    platform::Picture picture;
    TextList pieces;
    FillCardCommon(base, n, frame, now, picture, pieces);
    if (pieces.size() == 2) {
      SetDescription(now, n - 1, pieces.items()[1]);
    } else {
      const Text source = ReadText(DescriptionPath(base));
      SetDescription(now, n - 1, TranslateDescription(source));
    }
    platform::DestroyImageEx(picture);
  }
  platform::DestroyImageEx(frame);
}

void ReloadCards(const ReloadJob& job) {
  const CallRunner handOver = [&job](const ComponentCall& call) {
    return HandOver(job.generation, call);
  };
  platform::Picture frame = platform::LoadImageEx(ReadWholeFile(FramePath(job.runDirectory)));
  if (!handOver([] { platform::DeleteItem_IcoListboxEx(CardTemplate->list(), -1, 1); })) return;
  if (!handOver([] {
        platform::InsertItem_IcoListboxEx(CardTemplate->list(), std::nullopt, kCardCount);
      }))
    return;
  std::vector<int> pendingCards;
  for (int n = 1; n <= kCardCount; ++n) {
    const Text base = CardBase(job.runDirectory, job.role, n);
    platform::Picture picture;
    TextList pieces;
    if (!FillCardCommon(base, n, frame, handOver, picture, pieces)) return;
    if (pieces.size() == 2) {
      if (!SetDescription(handOver, n - 1, pieces.items()[1])) return;
    } else {
      if (!SetDescription(handOver, n - 1, ReadText(DescriptionPath(base)))) return;
      pendingCards.push_back(n);
    }
    platform::DestroyImageEx(picture);
  }
  for (int m : pendingCards) {
    const Text source = ReadText(DescriptionPath(CardBase(job.runDirectory, job.role, m)));
    if (LatestReload.load() != job.generation) return;  // no request for a superseded reload
    if (!SetDescription(handOver, m - 1, TranslateDescription(source))) return;
  }
  platform::DestroyImageEx(frame);
}

void StartReload(MainWindow& window) {
  ReloadJob job{window.runDirectory(), CurrentRole, ++LatestReload};
  ++RunningReloads;
  try {
    std::thread([job = std::move(job)] {
      ReloadCards(job);
      --RunningReloads;
    }).detach();
  } catch (...) {
    // The start result is not examined; a thread that never started counts
    // as finished.
    --RunningReloads;
  }
}

}  // namespace cb
