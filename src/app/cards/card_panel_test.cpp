#include "app/cards/card_panel.h"

#include <QBuffer>
#include <QTest>
#include <map>
#include <optional>

#include "app/cards/card_template.h"
#include "app/shell/browser_state.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/element_template.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/qt_test_support.h"
#include "testing/translation_service.h"

namespace cb::apptest {
namespace {

TEST(MakeFontBlockTest, FaceAsUtf16ThenTheFiveValuesLittleEndian) {
  const Bytes block = MakeFontBlock(LocalText("宋体"), 13, 0, 0, -657931, 5);
  ASSERT_EQ(block.size(), 84u);
  const std::string expectedFace("\x8B\x5B\x53\x4F\0\0", 6);  // U+5B8B U+4F53, terminator
  EXPECT_EQ(block.view().substr(0, 6), expectedFace);
  EXPECT_EQ(block.view().substr(6, 58), std::string(58, '\0'));
  EXPECT_EQ(block.view().substr(64, 4), std::string("\x0D\0\0\0", 4));
  EXPECT_EQ(block.view().substr(76, 4), std::string("\xF5\xF5\xF5\xFF", 4));
  EXPECT_EQ(block.view().substr(80, 4), std::string("\x05\0\0\0", 4));

  // A face too long for the field keeps 31 units and its terminator.
  const Bytes longFace = MakeFontBlock(Text(std::string(40, 'A')), 1, 2, 3, 4, 5);
  ASSERT_EQ(longFace.size(), 84u);
  EXPECT_EQ(longFace.at(60), 'A');
  EXPECT_EQ(longFace.at(62), 0);
  EXPECT_EQ(longFace.at(63), 0);
  EXPECT_EQ(longFace.at(64), 1);
  EXPECT_EQ(MakeFontBlock(Text(), 0, 0, 0, 0, 0), Bytes(std::string(84, '\0')));
}

// The card template's two picture boxes on a screen of that ratio.
platform::PictureFit CardPictureFit(double ratio = 1.0) { return {QSize(190, 140), ratio}; }
platform::PictureFit FrameFit(double ratio = 1.0) { return {QSize(235, 359), ratio}; }

class CardPanelTest : public BrowserTest {
 protected:
  void MakeFrame() { WriteFile(temp.path() / std::filesystem::u8path("1级图标.jpg"), JpegOf(Qt::darkYellow, 235, 359)); }

  // Shown, with the start-up's translations (if its role has any) done.
  void CreateShownAndSettled() {
    CreateShown();
    WaitForReloads();
  }

  // The texts the service was asked for from request `from` on.
  static std::vector<std::string> TextsFrom(const TranslationService& service, std::size_t from) {
    const auto texts = service.Texts();
    return {texts.begin() + static_cast<std::ptrdiff_t>(std::min(from, texts.size())), texts.end()};
  }

  // Calls `onChange(row)` for every change of a card item from now on.
  void OnCardChange(std::function<void(int)> onChange) {
    QObject::connect(window->cardList()->model(), &QAbstractItemModel::dataChanged, window,
                     [onChange = std::move(onChange)](const QModelIndex& index) {
                       onChange(index.row());
                     });
  }

  // What each item shows, one letter an item: 'P' its picture, frame, name
  // (<role><n>) and description; 'T' all but its picture; '.' less.
  std::string ItemStates(const std::string& role) const {
    std::string states;
    for (int i = 0; i < 16; ++i) {
      const platform::IconItem* item = window->cardList()->item(i);
      const bool texts = item && item->elements.size() == 4 && item->elements[1].picture &&
                         item->elements[2].text == QString::fromStdString(role + std::to_string(i + 1)) &&
                         !item->elements[3].text.isEmpty();
      states += !texts ? '.' : item->elements[0].picture ? 'P' : 'T';
    }
    return states;
  }

  // Sixteen stored cards named <role><n>, and the pending ones (n, text).
  void MakeRoleWith(const std::string& role, const std::vector<std::pair<int, std::string>>& pending) {
    const auto folder = MakeRole(role);
    MakeStoredCards(folder, role);
    for (const auto& [n, text] : pending) MakeCard(folder, n, role + std::to_string(n), text);
  }
};

TEST_F(CardPanelTest, TemplateGeometryAndFonts) {
  MakeStoredCards(MakeRole("Alpha"), "a");
  Create();
  ASSERT_EQ(CardTemplate, platform::ControlGetBindControl(window->cardList()));
  const auto& e = CardTemplate->elements();
  ASSERT_EQ(e.size(), 4u);
  using Kind = platform::ElementLayout::Kind;
  EXPECT_EQ(e[0].kind, Kind::Image);
  EXPECT_EQ(e[0].rect, QRect(23, 41, 190, 140));
  EXPECT_EQ(e[1].kind, Kind::Image);
  EXPECT_EQ(e[1].rect, QRect(0, 0, 235, 359));
  EXPECT_EQ(e[2].kind, Kind::Text);
  EXPECT_EQ(e[2].rect, QRect(20, 189, 200, 14));
  EXPECT_EQ(e[3].rect, QRect(36, 220, 170, 90));
  EXPECT_EQ(e[3].font.pixelSize(), 13);
  EXPECT_EQ(e[3].font.families().value(0), QString::fromUtf8("宋体"));
  EXPECT_EQ(platform::ElementsSize(CardTemplate->elements()), QSize(235, 359));
}

TEST_F(CardPanelTest, LoadCardTakesTheStoredTranslationOnlyFromExactlyTwoPieces) {
  const std::string zh = LocalText("中文").bytes();
  struct Case {
    const char* label;
    std::optional<std::string> file;  // the description file's bytes; none: no file
    std::string shown;
    bool pending;
  };
  const std::vector<Case> cases = {
      {"source, separator, translation", "English#FUGE#" + zh, zh, false},
      {"separator first", "#FUGE#" + zh, zh, false},
      {"a second separator at the end", "English#FUGE#" + zh + "#FUGE#", zh, false},
      {"two separators in a row at the end", "English#FUGE##FUGE#", "", false},
      {"separator last, nothing behind it", "English#FUGE#", "English#FUGE#", true},
      {"three pieces", "a#FUGE#b#FUGE#c", "a#FUGE#b#FUGE#c", true},
      {"no separator, line ends kept", "Deal 3 damage.\r\n", "Deal 3 damage.\r\n", true},
      {"empty file", "", "", true},
      {"no description file", std::nullopt, "", true},
  };
  const auto role = MakeRole("Alpha");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    MakeCard(role, n, "名" + std::to_string(n), cases[i].file.value_or(""));
    if (!cases[i].file)
      std::filesystem::remove(role / std::filesystem::u8path("卡牌" + std::to_string(n) + ".card_description"));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    const int n = static_cast<int>(i) + 1;
    const CardValue card = LoadCard(Data(), Text("Alpha"), n, CardPictureFit());
    EXPECT_EQ(card.number, n);
    EXPECT_EQ(platform::ToQString(card.name), QString::fromStdString("名" + std::to_string(n)));
    EXPECT_EQ(platform::ToQString(card.description), platform::ToQString(Text(cases[i].shown)));
    EXPECT_EQ(card.translationPending, cases[i].pending);
    EXPECT_TRUE(card.picture);
  }
}

TEST_F(CardPanelTest, LoadedPicturesFitTheirElementsOnTheScreen) {
  const auto role = MakeRole("Alpha");
  MakeCard(role, 1, "big", "x");
  WriteFile(role / std::filesystem::u8path("卡牌1.jpg"), JpegOf(Qt::blue, 1900, 1400));
  WriteFile(temp.path() / std::filesystem::u8path("1级图标.jpg"), JpegOf(Qt::darkYellow, 940, 1436));
  for (double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const CardValue card = LoadCard(Data(), Text("Alpha"), 1, CardPictureFit(ratio));
    ASSERT_TRUE(card.picture);
    EXPECT_EQ(card.picture->size(), QSize(190, 140) * ratio);
    const platform::Picture frame = LoadFramePicture(Data(), FrameFit(ratio));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(235, 359) * ratio);
  }
  EXPECT_FALSE(LoadCard(Data(), Text("Alpha"), 2, CardPictureFit()).picture)
      << "no file, no picture";
}

// A JPEG of grain, big enough (well over half a megabyte) that its decoding
// takes time; the seed makes different content of the same size.
std::string GrainJpeg(int width, int height, std::uint32_t seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      image.setPixel(x, y, 0xFF000000u | (seed >> 8));
    }
  return platform::testing_support::JpegBytes(image, 95);
}

TEST_F(CardPanelTest, ABigPictureLoadedAgainIsTheOneDecodedBeforeUntilItsFileChanges) {
  const auto role = MakeRole("Alpha");
  MakeCard(role, 1, "big", "x");
  const auto file = role / std::filesystem::u8path("卡牌1.jpg");
  WriteFile(file, GrainJpeg(1200, 900, 1));
  ASSERT_GT(std::filesystem::file_size(file), 512u * 1024u);
  CardPictureStore store;
  const CardValue first = LoadCard(Data(), Text("Alpha"), 1, CardPictureFit(), &store);
  const CardValue again = LoadCard(Data(), Text("Alpha"), 1, CardPictureFit(), &store);
  ASSERT_TRUE(first.picture);
  EXPECT_EQ(again.picture.get(), first.picture.get());

  const CardValue sharper = LoadCard(Data(), Text("Alpha"), 1, CardPictureFit(2.0), &store);
  ASSERT_TRUE(sharper.picture);
  EXPECT_EQ(sharper.picture->size(), QSize(380, 280));

  WriteFile(file, GrainJpeg(1200, 900, 2));
  const CardValue edited = LoadCard(Data(), Text("Alpha"), 1, CardPictureFit(), &store);
  ASSERT_TRUE(edited.picture);
  EXPECT_NE(edited.picture.get(), first.picture.get());
  EXPECT_NE(*edited.picture, *first.picture);
}

TEST_F(CardPanelTest, StartupFillShowsPicturesNamesAndStoredTranslations) {
  MakeFrame();
  const auto role = MakeRole("剑圣");
  MakeStoredCards(role, "卡");
  const std::string zh = LocalText("中文").bytes();
  MakeCard(role, 2, "开头", "#FUGE#" + zh);                   // two pieces, first empty
  MakeCard(role, 3, "结尾", "English#FUGE#" + zh + "#FUGE#");  // two pieces
  MakeCard(role, 4, "空", "English#FUGE##FUGE#");             // two pieces, second empty
  std::filesystem::remove(role / std::filesystem::u8path("卡牌5.jpg"));
  TranslationService service(TranslationService::Answers::AtOnce);
  Create();

  ASSERT_EQ(window->cardList()->itemCount(), 16);
  for (int i = 0; i < 16; ++i) {
    const platform::IconItem* item = window->cardList()->item(i);
    ASSERT_EQ(item->elements.size(), 4u) << i;
    EXPECT_EQ(item->elements[0].picture != nullptr, i != 4) << "card picture of item " << i;
    ASSERT_TRUE(item->elements[1].picture) << "frame of item " << i;
    EXPECT_EQ(item->elements[1].picture->size(), QSize(235, 359));
    EXPECT_EQ(item->elements[2].colour, std::optional<QRgb>(0xFFF5F5F5u));
    EXPECT_FALSE(item->elements[3].colour);
  }
  EXPECT_EQ(Element(0, 2), QString::fromUtf8("卡1"));
  EXPECT_EQ(Element(9, 2), QString::fromUtf8("卡10")) << "card 10 from 卡牌10, no leading zero";
  EXPECT_EQ(Element(15, 3), QString::fromUtf8("抽牌16"));
  EXPECT_EQ(Element(1, 3), QString::fromUtf8("中文"));
  EXPECT_EQ(Element(2, 3), QString::fromUtf8("中文"));
  EXPECT_EQ(Element(3, 3), QString());
  EXPECT_EQ(window->frameComponent()->statusText(), QString());
  WaitForReloads();
  EXPECT_EQ(service.Count(), 0u) << "stored translations need no request";
}

TEST_F(CardPanelTest, StartupTranslationsGoToTheStandInAsBeforeAndReplaceTheSourceCardByCard) {
  MakeFrame();
  // Each card's text and what the stand-in gives for it, line by line.
  const std::vector<std::pair<int, std::string>> pending = {
      {2, "Deal 3 damage."},
      {5, "Fireball: 造成6点伤害\r\nline two"},
      {9, "Give a minion +2 attack.#FUGE#"},
      {16, "a#FUGE#b#FUGE#c"},
  };
  const std::vector<std::string> translated = {
      "造成3点伤害。",
      "[未译] Fireball: 造成6点伤害\r\n[未译] line two",
      "[未译] Give a minion +2 attack.#FUGE#",
      "[未译] a#FUGE#b#FUGE#c",
  };
  std::vector<std::pair<int, std::string>> stored936;
  for (const auto& [n, text] : pending) stored936.emplace_back(n, LocalText(text).bytes());
  MakeRoleWith("Alpha", stored936);
  standin::TranslationStandin service({{"Deal 3 damage.", "造成3点伤害。"}}, {});
  PointTranslationsAt(service.Url());
  Create();
  WaitForReloads();
  StopPointingAt(service.Url());

  const auto bodies = service.Bodies();
  ASSERT_EQ(bodies.size(), pending.size());
  for (std::size_t i = 0; i < pending.size(); ++i) {
    SCOPED_TRACE("card " + std::to_string(pending[i].first));
    EXPECT_EQ(bodies[i], FormFor(pending[i].second));
    EXPECT_EQ(Element(pending[i].first - 1, 3), QString::fromStdString(translated[i]));
  }
  EXPECT_EQ(Element(0, 3), QString::fromUtf8("抽牌1"));
  EXPECT_EQ(window->frameComponent()->statusText(), QString());
}

TEST_F(CardPanelTest, StartupShowsItsWindowWhileASlowServiceAnswersAndCountsTheProgress) {
  MakeFrame();
  MakeRoleWith("Alpha", {{2, "Deal 3 damage."}, {7, "Fireball"}, {12, "x#FUGE#y#FUGE#z"}});
  TranslationService service(TranslationService::Answers::WhenReleased,
                             {{"Deal 3 damage.", "造成3点伤害。"}});
  service.FailFor("Fireball");
  std::vector<QString> progress;
  Create([&](MainWindow& w) {
    QObject::connect(w.frameComponent(), &platform::WindowEx::statusTextChanged, &w,
                     [&](const QString& text) { progress.push_back(text); });
  });
  // Created with every answer still held: the cards are there, pending ones
  // untranslated, and the window can be shown and take input.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Element(i, 2), QString("Alpha%1").arg(i + 1)) << i;
  EXPECT_EQ(Element(1, 3), "Deal 3 damage.");
  EXPECT_EQ(Element(6, 3), "Fireball");
  EXPECT_EQ(Element(11, 3), "x#FUGE#y#FUGE#z");
  window->ShowInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTRY_COMPARE(service.Count(), 1u);

  const std::vector<std::vector<QString>> shownAfter = {
      {QString::fromUtf8("造成3点伤害。"), "Fireball", "x#FUGE#y#FUGE#z"},
      {QString::fromUtf8("造成3点伤害。"), "Fireball", "x#FUGE#y#FUGE#z"},  // failed: source stays
      {QString::fromUtf8("造成3点伤害。"), "Fireball", QString::fromUtf8("[未译] x#FUGE#y#FUGE#z")},
  };
  for (std::size_t k = 0; k < shownAfter.size(); ++k) {
    SCOPED_TRACE("answer " + std::to_string(k + 1));
    service.Release();
    QTRY_COMPARE(progress.size(), k + 2);
    EXPECT_EQ(Element(1, 3), shownAfter[k][0]);
    EXPECT_EQ(Element(6, 3), shownAfter[k][1]);
    EXPECT_EQ(Element(11, 3), shownAfter[k][2]);
  }
  WaitForReloads();
  EXPECT_EQ(progress, (std::vector<QString>{QString::fromUtf8("翻译 0/3"), QString::fromUtf8("翻译 1/3"),
                                            QString::fromUtf8("翻译 1/3  1 未译"),
                                            QString::fromUtf8("1 未译")}));
  EXPECT_EQ(service.Texts(), (std::vector<std::string>{"Deal 3 damage.", "Fireball", "x#FUGE#y#FUGE#z"}));
  EXPECT_EQ(service.MostAtOnce(), 1);
  EXPECT_EQ(window->windowTitle(), "Alpha") << "the caption stays the role's";
  EXPECT_EQ(window->frameComponent()->title(), "Alpha");
}

TEST_F(CardPanelTest, ASilentServiceNeitherHoldsTheWindowNorOutlivesASelection) {
  MakeFrame();
  const std::map<std::string, std::vector<int>> pending = {{"Alpha", {3, 4}}, {"Bravo", {5, 6}}};
  auto text = [](const std::string& role, int n) { return role + " pending " + std::to_string(n); };
  for (const auto& [role, cards] : pending)
    MakeRoleWith(role, {{cards[0], text(role, cards[0])}, {cards[1], text(role, cards[1])}});
  auto silent = std::make_unique<TranslationService>(TranslationService::Answers::Never);
  CreateShown();
  const std::string first = platform::Cp936ToUtf8(CurrentRole.view());
  const std::string second = first == "Alpha" ? "Bravo" : "Alpha";
  const std::vector<int>& firstCards = pending.at(first);
  const std::vector<int>& secondCards = pending.at(second);
  QTRY_COMPARE(silent->Count(), 1u);
  EXPECT_EQ(window->frameComponent()->statusText(), QString::fromUtf8("翻译 0/2"));

  // The window takes the user's choice while the start-up's request hangs;
  // the new run's first request hangs as well.
  ClickRole(second);
  EXPECT_EQ(CurrentRole, LocalText(second));
  QTRY_COMPARE(Element(15, 2), QString::fromStdString(second + "16"));
  QTRY_COMPARE(silent->Count(), 2u);
  EXPECT_EQ(silent->Texts(),
            (std::vector<std::string>{text(first, firstCards[0]), text(second, secondCards[0])}));
  // The start-up's request, whose answer would never be shown, is given up
  // (its connection closed) rather than held for the service's silence;
  // the current run's stays.
  QTRY_COMPARE(silent->GivenUp(), 1u);
  QTest::qWait(1500);
  EXPECT_EQ(silent->GivenUp(), 1u);

  // The hung requests now fail: the superseded start-up asks for nothing
  // more, the current run goes on, and its failed card keeps its source.
  TranslationService after(TranslationService::Answers::AtOnce);
  silent.reset();
  WaitForReloads();
  EXPECT_EQ(after.Texts(), std::vector<std::string>{text(second, secondCards[1])});
  EXPECT_EQ(Element(secondCards[0] - 1, 3), QString::fromStdString(text(second, secondCards[0])));
  EXPECT_EQ(Element(secondCards[1] - 1, 3),
            QString::fromUtf8("[未译] ") + QString::fromStdString(text(second, secondCards[1])));
  EXPECT_EQ(window->frameComponent()->statusText(), QString::fromUtf8("1 未译"));
}

TEST_F(CardPanelTest, ARoleSwitchClearsThePreviousRolesProgressBeforeItsCardsAreIn) {
  // Switches away from a role while its translations run, then from one
  // whose translations ended with a failure; the next role's cards and count
  // come later, each time.
  MakeFrame();
  MakeRoleWith("Alpha", {{3, "Alpha pending 3"}, {4, "Alpha pending 4"}});
  MakeRoleWith("Bravo", {{5, "Bravo pending 5"}, {6, "Bravo pending 6"}, {7, "Bravo pending 7"}});
  TranslationService service(TranslationService::Answers::WhenReleased);
  service.FailFor("Bravo pending 5");
  CreateShown();
  ClickRole("Alpha");
  QTRY_COMPARE(window->frameComponent()->statusText(), QString::fromUtf8("翻译 0/2"));

  struct Step {
    const char* label;
    const char* to;
    const char* before;  // the band just before the switch
    const char* first;   // the new role's first count
  };
  const Step steps[] = {
      {"while translating", "Bravo", "翻译 0/2", "翻译 0/3"},
      {"after a failure", "Alpha", "1 未译", "翻译 0/2"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    QTRY_COMPARE(window->frameComponent()->statusText(), QString::fromUtf8(step.before));
    std::vector<QString> after;
    QObject noting;  // ends the noting with this step, however it ends
    QObject::connect(window->frameComponent(), &platform::WindowEx::statusTextChanged, &noting,
                     [&](const QString& text) { after.push_back(text); });
    const QString lastCardBefore = Element(15, 2);
    ClickRole(step.to);
    EXPECT_EQ(Element(15, 2), lastCardBefore) << "the new cards are not in yet";
    EXPECT_EQ(window->frameComponent()->statusText(), QString()) << "at the selection";
    QTRY_COMPARE(Element(15, 2), QString::fromStdString(step.to + std::string("16")));
    QTRY_VERIFY(after.size() >= 2);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], QString());
    EXPECT_EQ(after[1], QString::fromUtf8(step.first));
    // Every answer held so far and to come is let go: the role ends.
    service.Release(100);
    WaitForReloads();
  }
}

TEST_F(CardPanelTest, AnEmptyPendingDescriptionIsNotAFailedTranslation) {
  // Card 3's description file is empty, card 4's missing: both are pending
  // texts that are empty, and nothing coming back for them is no failure.
  // Card 5's fails.
  MakeFrame();
  MakeRoleWith("Alpha", {{3, ""}, {4, ""}, {5, "Broken text."}, {6, "Deal 3 damage."}});
  std::filesystem::remove(temp.path() / "Configuration" / "Alpha" /
                          std::filesystem::u8path("卡牌4.card_description"));
  TranslationService service(TranslationService::Answers::AtOnce,
                             {{"Deal 3 damage.", "造成3点伤害。"}});
  service.FailFor("Broken text.");
  service.FailFor("");
  std::vector<QString> progress;
  QObject noting;  // ends the noting with the test, however it ends
  Create([&](MainWindow& w) {
    QObject::connect(w.frameComponent(), &platform::WindowEx::statusTextChanged, &noting,
                     [&](const QString& text) { progress.push_back(text); });
  });
  WaitForReloads();
  EXPECT_EQ(progress, (std::vector<QString>{
                          QString::fromUtf8("翻译 0/4"), QString::fromUtf8("翻译 1/4"),
                          QString::fromUtf8("翻译 2/4"), QString::fromUtf8("翻译 2/4  1 未译"),
                          QString::fromUtf8("1 未译")}));
  const std::pair<int, DescriptionOrigin> origins[] = {{3, DescriptionOrigin::Translated},
                                                        {4, DescriptionOrigin::Translated},
                                                        {5, DescriptionOrigin::Failed},
                                                        {6, DescriptionOrigin::Translated}};
  for (const auto& [n, origin] : origins) {
    const ShownCard* card = Cards().shownCard(n - 1);
    ASSERT_TRUE(card) << n;
    EXPECT_EQ(card->origin, origin) << "card " << n;
  }
  // Empty texts are asked for like any other.
  EXPECT_EQ(service.Texts(),
            (std::vector<std::string>{"", "", "Broken text.", "Deal 3 damage."}));
  EXPECT_EQ(Element(2, 3), QString());
  EXPECT_EQ(Element(4, 3), "Broken text.");
  EXPECT_EQ(Element(5, 3), QString::fromUtf8("造成3点伤害。"));
}

TEST_F(CardPanelTest, AReloadShowsEveryItemsTextsAtOnceAndEachPictureWhenDecoded) {
  MakeFrame();
  MakeStoredCards(MakeRole("Alpha"), "Alpha");
  MakeRoleWith("Bravo", {{5, "Bravo pending 5"}});
  TranslationService service(TranslationService::Answers::AtOnce);
  CreateShownAndSettled();
  ClickRole("Bravo");

  // A check queued from inside a hand-over runs right after it, before the
  // reload can hand over anything else: it sees what every item shows.
  std::vector<std::string> seen;
  bool replaced = false;
  QObject::connect(&Cards(), &CardPanel::cardsReplaced, window, [&] { replaced = true; });
  OnCardChange([&](int) {
    if (!replaced) return;
    QMetaObject::invokeMethod(window, [&] { seen.push_back(ItemStates("Bravo")); }, Qt::QueuedConnection);
  });
  WaitForReloads();
  QTRY_VERIFY(!seen.empty() && seen.back() == std::string(16, 'P'));
  // From the first hand-over on, no item lacks its frame, name or
  // description, and a picture once shown stays.
  for (std::size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].find('.'), std::string::npos) << "after hand-over " << k + 1 << ": " << seen[k];
    for (std::size_t i = 0; k > 0 && i < 16; ++i) {
      EXPECT_FALSE(seen[k - 1][i] == 'P' && seen[k][i] != 'P') << "item " << i << " after hand-over " << k + 1;
    }
  }
  EXPECT_EQ(Element(4, 3), QString::fromUtf8("[未译] Bravo pending 5"));
}

// A picture that takes the decoder a while (noisy, 6000 x 6000), made once.
const std::string& SlowJpeg() {
  static const std::string bytes = [] {
    QImage image(6000, 6000, QImage::Format_Grayscale8);
    std::uint32_t seed = 7;
    for (int y = 0; y < image.height(); ++y) {
      uchar* line = image.scanLine(y);
      for (int x = 0; x < image.width(); ++x) {
        seed = seed * 1664525u + 1013904223u;
        line[x] = static_cast<uchar>(seed >> 24);
      }
    }
    return platform::testing_support::JpegBytes(image);
  }();
  return bytes;
}

TEST_F(CardPanelTest, ASlowPictureHoldsUpOnlyItsOwnCard) {
  MakeFrame();
  MakeStoredCards(MakeRole("Alpha"), "Alpha");
  const auto bravo = MakeRole("Bravo");
  MakeStoredCards(bravo, "Bravo");
  WriteFile(bravo / std::filesystem::u8path("卡牌1.jpg"), SlowJpeg());
  CreateShownAndSettled();
  ClickRole("Bravo");

  // Every other card whole, and the slow one's frame, name and description,
  // while its picture is still being decoded.
  QTRY_COMPARE_WITH_TIMEOUT(ItemStates("Bravo").substr(1), std::string(15, 'P'), 30000);
  EXPECT_EQ(ItemStates("Bravo")[0], 'T');
  EXPECT_TRUE(Cards().busy());
  EXPECT_EQ(Element(0, 3), QString::fromUtf8("抽牌1"));
  // Then its picture too, and only then the run settles.
  WaitForReloads();
  EXPECT_EQ(ItemStates("Bravo"), std::string(16, 'P'));
}

TEST_F(CardPanelTest, AReloadShowsEveryCardFirstThenTheTranslationsInCardOrder) {
  MakeFrame();
  MakeStoredCards(MakeRole("Alpha"), "Alpha");
  MakeRoleWith("Bravo", {{3, "Deal 3 damage."}, {9, "a#FUGE#b#FUGE#c"}, {14, "English#FUGE#"}});
  TranslationService service(TranslationService::Answers::AtOnce, {{"Deal 3 damage.", "造成3点伤害。"}});
  CreateShownAndSettled();
  const std::size_t atStart = service.Count();

  // Every change of a description, in the order the list received them.
  std::vector<std::pair<int, QString>> changes;
  std::vector<QString> last(16, "<none>");
  OnCardChange([&](int row) {
    const QString now = Element(row, 3);
    if (row < 16 && now != last[static_cast<std::size_t>(row)]) {
      last[static_cast<std::size_t>(row)] = now;
      changes.emplace_back(row, now);
    }
  });
  ClickRole("Bravo");
  WaitForReloads();

  // Each card's description once, in card order (the second of three
  // pieces never), then the pending ones replaced in card order.
  ASSERT_EQ(changes.size(), 16u + 3u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(changes[static_cast<std::size_t>(i)].first, i);
  EXPECT_EQ(changes[2].second, "Deal 3 damage.");
  EXPECT_EQ(changes[8].second, "a#FUGE#b#FUGE#c");
  EXPECT_EQ(changes[13].second, "English#FUGE#");
  EXPECT_EQ(changes[16], std::make_pair(2, QString::fromUtf8("造成3点伤害。")));
  EXPECT_EQ(changes[17], std::make_pair(8, QString::fromUtf8("[未译] a#FUGE#b#FUGE#c")));
  EXPECT_EQ(changes[18], std::make_pair(13, QString::fromUtf8("[未译] English#FUGE#")));
  EXPECT_EQ(TextsFrom(service, atStart),
            (std::vector<std::string>{"Deal 3 damage.", "a#FUGE#b#FUGE#c", "English#FUGE#"}));
}

TEST_F(CardPanelTest, ASupersededReloadSendsNoFurtherRequest) {
  // A selection that lands right after one of the reload's hand-overs, made
  // from the list's own change signal: the reload must not ask again.
  struct Case {
    const char* moment;
    int row;                // the card whose change triggers the selection,
    int element;            // once this element of it
    const char* shownThen;  // shows this
    std::size_t bravoRequests;
  };
  const std::vector<Case> cases = {
      {"its last card shown, no request yet", 15, 2, "Bravo16", 0},
      {"its first translation shown", 1, 3, "[未译] Bravo pending 2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    MakeFrame();
    MakeStoredCards(MakeRole("Alpha"), "Alpha");
    MakeRoleWith("Bravo", {{2, "Bravo pending 2"}, {6, "Bravo pending 6"}, {11, "Bravo pending 11"}});
    MakeRoleWith("Charlie", {{4, "Charlie pending 4"}});
    TranslationService service(TranslationService::Answers::AtOnce);
    CreateShownAndSettled();
    const std::size_t atStart = service.Count();
    bool clicked = false;
    OnCardChange([&](int row) {
      if (clicked || row != c.row || Element(row, c.element) != QString::fromUtf8(c.shownThen) ||
          Element(row, 3) == "<none>")
        return;
      clicked = true;
      ClickRole("Charlie");
    });
    ClickRole("Bravo");
    WaitForReloads();
    ASSERT_TRUE(clicked);
    std::vector<std::string> expected = {"Bravo pending 2"};
    expected.resize(c.bravoRequests);
    expected.push_back("Charlie pending 4");
    EXPECT_EQ(TextsFrom(service, atStart), expected);
    EXPECT_EQ(Element(0, 2), "Charlie1");
    EXPECT_EQ(Element(3, 3), QString::fromUtf8("[未译] Charlie pending 4"));
    CloseBrowser();
  }
}

TEST_F(CardPanelTest, TheLastSelectionWinsOverEarlierReloads) {
  MakeFrame();
  for (const char* role : {"Alpha", "Bravo", "Charlie"}) MakeStoredCards(MakeRole(role), role);
  CreateShown();
  for (int round = 0; round < 10; ++round) ClickRole(round % 3);
  const Text last = platform::GetItemTitle_IcoListboxEx(window->roleList(), 9 % 3);
  EXPECT_EQ(CurrentRole, last);
  WaitForReloads();
  ASSERT_EQ(window->cardList()->itemCount(), 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(platform::FromQString(Element(i, 2)),
              LocalText(platform::Cp936ToUtf8(last.view()) + std::to_string(i + 1)))
        << i;
}

TEST_F(CardPanelTest, ClosingWhileReloadsRunNeitherCrashesNorHangs) {
  MakeFrame();
  for (const char* role : {"Alpha", "Bravo"}) MakeStoredCards(MakeRole(role), role);
  CreateShown();
  for (int round = 0; round < 8; ++round) ClickRole(round % 2);
  CloseBrowser();
  EXPECT_EQ(CardTemplate, nullptr);
}

}  // namespace
}  // namespace cb::apptest
