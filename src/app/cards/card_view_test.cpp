/*
 * Tests the card view from the user's side. Each test builds a role's card files, starts the
 * browser window and opens a card by double-click, by Enter or by emitting the list's activation.
 * It then checks what the view reports through its accessors: the row, role, name, description,
 * English source and decoded picture. The view is found as a child of the main window and closed
 * with Esc between cases, so the same view object is opened again on the next card.
 */
#include "app/cards/card_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/shell/browser_state.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/translation_service.h"

namespace cb {
namespace apptest {
namespace {

enum class Open { DoubleClick, Enter };

class CardViewTest : public BrowserTest {
 protected:
  // Activates item `row` of CardList the user's way and waits for the view
  // and its picture.
  CardView* OpenCard(int row, Open how) {
    // Both ways act on the real list widget, so the list's own activation handling decides which
    // row reaches the view.
    platform::IcoListboxEx* cards = window->cardList();
    const QModelIndex index = cards->model()->index(row, 0);
    if (how == Open::DoubleClick) {
      // The events of a real double-click: press, release, double-click, release.
      cards->scrollTo(index);
      const QPoint at = cards->visualRect(index).center();
      QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(cards->viewport(), Qt::LeftButton, {}, at);
    } else {
      // Focus first, so the Return key goes to the list; the current item is the row Return
      // activates.
      cards->setFocus();
      cards->setCurrentItem(row);
      QTest::keyClick(cards, Qt::Key_Return);
    }
    return WaitForView();
  }

  // Returns null when no view was made, which callers turn into a failed ASSERT; otherwise it
  // waits up to 10 s until the picture has finished loading, so picture() is final.
  CardView* WaitForView() {
    CardView* view = window->findChild<CardView*>();
    if (!view) return nullptr;
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([view] { return !view->pictureLoading(); }, 10000));
    return view;
  }

  // u8path reads the UTF-8 name as a native path, so card 2 is written as "卡牌2.jpg", a 190 x 140
  // JPEG of one colour.
  void SetCardPicture(const std::filesystem::path& role, int n, QColor colour) {
    WriteFile(role / std::filesystem::u8path("卡牌" + std::to_string(n) + ".jpg"),
              JpegOf(colour, 190, 140));
  }

  // Translations from the glossary, answered at once.
  TranslationService service{TranslationService::Answers::AtOnce,
                             {{"Deal 3 damage.", "造成3点伤害。"}, {"Gain 5 armor.", "获得5点护甲。"}}};
};

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Sums the per-channel differences, so JPEG and scaling may shift a colour a little: (250, 5, 3)
// against red gives 5 + 5 + 3 = 13, near; (200, 0, 0) gives 55, not near.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
             std::abs(a.blue() - b.blue()) < 40;
}

TEST_F(CardViewTest, ShowsTheWholeCardWithTheEnglishSourceBesideATranslation) {
  struct Case {
    Open how;
    const char* description;  // UTF-8, stored as 936
    const char* shown;
    const char* source;       // empty: none beside it
  };
  // Case by case: a "#FUGE#" text splits into source and Chinese; a glossary text is translated,
  // line by line for the CRLF case, whose lines show joined with "\n"; a text with nothing before
  // the marker has no source; a text with two markers shows whole, marked "[未译]", with itself as
  // source.
  const Case cases[] = {
      {Open::DoubleClick, "Draw a card.#FUGE#抽一张牌。", "抽一张牌。", "Draw a card."},
      {Open::Enter, "Draw a card.#FUGE#抽一张牌。", "抽一张牌。", "Draw a card."},
      {Open::DoubleClick, "Deal 3 damage.", "造成3点伤害。", "Deal 3 damage."},
      {Open::Enter, "Deal 3 damage.\r\nGain 5 armor.", "造成3点伤害。\n获得5点护甲。",
       "Deal 3 damage.\nGain 5 armor."},
      {Open::DoubleClick, "#FUGE#只有中文", "只有中文", ""},
      {Open::Enter, "a#FUGE#b#FUGE#c", "[未译] a#FUGE#b#FUGE#c", "a#FUGE#b#FUGE#c"},
  };
  const auto role = MakeRole("Alpha");
  MakeStoredCards(role, "alpha");
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
  // Card n gets case n - 1's description and colour n - 1, so row i of the list is checked against
  // cases[i].
  for (int i = 0; i < 6; ++i) {
    MakeCard(role, i + 1, "卡" + std::to_string(i + 1), LocalText(cases[i].description).bytes());
    SetCardPicture(role, i + 1, colours[i]);
  }
  CreateShown();
  WaitForReloads();  // the start-up's translations

  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(cases[i].description);
    CardView* view = OpenCard(i, cases[i].how);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->cardRow(), i);
    EXPECT_EQ(view->role(), Text("Alpha"));
    EXPECT_EQ(view->name(), Q("卡") + QString::number(i + 1));
    EXPECT_EQ(view->description(), Q(cases[i].shown));
    EXPECT_EQ(view->source(), Q(cases[i].source));
    // A source is expected exactly when the case gives a non-empty one.
    EXPECT_EQ(view->showsSource(), *cases[i].source != '\0');

    // The 190 x 140 picture, larger but inside the screen's available area.
    const QImage picture = view->picture();
    ASSERT_FALSE(picture.isNull());
    // Divides by the device pixel ratio to get the size on screen: a 380 x 280 image at ratio 2 is
    // shown as 190 x 140, which would fail the next check.
    const QSizeF shown = QSizeF(picture.size()) / picture.devicePixelRatio();
    const QSize area = view->screen()->availableGeometry().size();
    EXPECT_GT(shown.width(), 190);
    EXPECT_LE(shown.width(), area.width());
    EXPECT_LE(shown.height(), area.height());
    // 190 / 140 is about 1.357; scaling may move the ratio by at most 0.02.
    EXPECT_NEAR(shown.width() / shown.height(), 190.0 / 140.0, 0.02);
    EXPECT_TRUE(Near(picture.pixelColor(picture.rect().center()), colours[i]))
        << picture.pixelColor(picture.rect().center()).name().toStdString();

    // Esc closes it and leaves the main window as it was.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(window->isVisible());
  }
}

TEST_F(CardViewTest, APictureLargerThanTheViewKeepsItsShape) {
  const auto role = MakeRole("Alpha");
  MakeStoredCards(role, "alpha");
  // Ratios 3.0 and 1/3, both larger than the view, one too wide and one too tall; the 0.05
  // tolerance allows for rounding when they are scaled down.
  const QSize sizes[] = {QSize(3000, 1000), QSize(900, 2700)};
  for (int i = 0; i < 2; ++i)
    WriteFile(role / std::filesystem::u8path("卡牌" + std::to_string(i + 1) + ".jpg"),
              JpegOf(Qt::red, sizes[i].width(), sizes[i].height()));
  CreateShown();
  WaitForReloads();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sizes[i].width());
    CardView* view = OpenCard(i, Open::Enter);
    ASSERT_TRUE(view);
    const QImage picture = view->picture();
    ASSERT_FALSE(picture.isNull());
    const QSizeF shown = QSizeF(picture.size()) / picture.devicePixelRatio();
    EXPECT_LT(shown.width(), sizes[i].width()) << "bounded by the view";
    EXPECT_NEAR(shown.width() / shown.height(), double(sizes[i].width()) / sizes[i].height(), 0.05);
    QTest::keyClick(view, Qt::Key_Escape);
  }
}

TEST_F(CardViewTest, SaysWhyACardHasNoPicture) {
  const auto role = MakeRole("Alpha");
  MakeStoredCards(role, "alpha");
  // Cards 1 to 4 each lose their picture in a different way; card 5 keeps the one MakeStoredCards
  // wrote, so its label is empty and its picture is not null.
  const auto picture = [&](int n) { return role / std::filesystem::u8path("卡牌" + std::to_string(n) + ".jpg"); };
  std::filesystem::remove(picture(1));
  WriteFile(picture(2), "");
  std::filesystem::remove(picture(3));
  // A folder with the picture's name exists as a path but cannot be read as a file.
  std::filesystem::create_directory(picture(3));  // there, but no file to read
  // Text bytes, which decode to no image.
  WriteFile(picture(4), "Deal 3 damage.");
  CreateShown();
  WaitForReloads();
  const char* said[] = {"没有图片文件：卡牌1.jpg", "图片文件是空的：卡牌2.jpg", "图片文件读不出来：卡牌3.jpg",
                        "不是图片：卡牌4.jpg", ""};
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    CardView* view = OpenCard(row, Open::Enter);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("cardPicture"))->text(), Q(said[row]));
    EXPECT_EQ(view->picture().isNull(), row < 4);
    QTest::keyClick(view, Qt::Key_Escape);
  }
}

TEST_F(CardViewTest, FollowsItsCardThroughARoleSwitchAndTheTranslationNeverShowingTheOldRole) {
  const auto alpha = MakeRole("Alpha");
  MakeStoredCards(alpha, "alpha");
  const auto bravo = MakeRole("Bravo");
  MakeStoredCards(bravo, "bravo");
  // Only Bravo's card 3 has a translatable English text and a green picture; Alpha's stored card 3
  // is named "alpha3" and shows blue.
  MakeCard(bravo, 3, "bravo3", "Gain 5 armor.");  // translated after the reload's fill
  SetCardPicture(bravo, 3, Qt::green);
  CreateShown();
  ClickRole(RoleIndex("Alpha"));
  WaitForReloads();

  CardView* view = OpenCard(2, Open::Enter);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->name(), "alpha3");
  EXPECT_TRUE(Near(view->picture().pixelColor(view->picture().rect().center()), Qt::blue));

  // What the view shows after each change of the list, from the selection on
  // (these handlers run after the view's own).
  std::vector<std::pair<QString, QString>> seen;
  // Each entry records the name and description the view held when one of the list's signals
  // fired; connecting with `view` as the context drops these handlers once the view is destroyed.
  const auto note = [&] { seen.emplace_back(view->name(), view->description()); };
  const QAbstractItemModel* model = window->cardList()->model();
  QObject::connect(window->roleList(), &platform::IcoListboxEx::itemSelected, view, note);
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, note);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, view, note);
  QObject::connect(model, &QAbstractItemModel::dataChanged, view, note);
  ClickRole(RoleIndex("Bravo"));
  WaitForReloads();
  QTRY_VERIFY(!view->pictureLoading());

  // Every recorded state must belong to Bravo: no "alpha" name and not Alpha's stored card 3
  // description.
  ASSERT_FALSE(seen.empty());
  for (const auto& [name, description] : seen) {
    EXPECT_FALSE(name.startsWith("alpha")) << name.toStdString();
    EXPECT_NE(description, Q("抽牌3"));
  }
  // The English text while the translation was pending, then the translation.
  const auto shownAt = [&](const char* description) {
    return std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.second == Q(description); });
  };
  // shownAt returns end() for a text never seen, so this fails if the English text was never shown
  // before the translation.
  EXPECT_LT(shownAt("Gain 5 armor."), shownAt("获得5点护甲。"));
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->role(), Text("Bravo"));
  EXPECT_EQ(view->cardRow(), 2);
  EXPECT_EQ(view->name(), "bravo3");
  EXPECT_EQ(view->description(), Q("获得5点护甲。"));
  EXPECT_EQ(view->source(), "Gain 5 armor.");
  EXPECT_TRUE(Near(view->picture().pixelColor(view->picture().rect().center()), Qt::green));
}

TEST_F(CardViewTest, NoSourceBesideADescriptionThatIsStillItsSource) {
  // Card 1's translation fails and card 2's waits until released.
  const auto role = MakeRole("Alpha");
  MakeStoredCards(role, "alpha");
  MakeCard(role, 1, "卡1", "Deal 3 damage.");
  MakeCard(role, 2, "卡2", "Gain 5 armor.");
  // This service holds each answer until Release, so a card's pending state can be inspected
  // before its answer arrives.
  TranslationService held(TranslationService::Answers::WhenReleased,
                          {{"Deal 3 damage.", "造成3点伤害。"}, {"Gain 5 armor.", "获得5点护甲。"}});
  held.FailFor("Deal 3 damage.");
  CreateShown();
  QTRY_COMPARE(held.Count(), 1u);

  struct Step {
    const char* state;
    int releases;  // answers let go before this step
    int row;
    DescriptionOrigin origin;
    const char* shown;
    const char* source;  // empty: none beside it
  };
  // Pending and failed cards both show their English text with no source beside it; only a card
  // that was finally translated shows the English as its source.
  const Step steps[] = {
      {"pending", 0, 0, DescriptionOrigin::Pending, "Deal 3 damage.", ""},
      {"another pending", 0, 1, DescriptionOrigin::Pending, "Gain 5 armor.", ""},
      {"failed", 1, 0, DescriptionOrigin::Failed, "Deal 3 damage.", ""},
      {"translated at last", 1, 1, DescriptionOrigin::Translated, "获得5点护甲。", "Gain 5 armor."},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    // Releases are counted per step, so the third step lets go the first held answer (card 1's
    // failure) and the fourth lets go the next (card 2's translation).
    held.Release(step.releases);
    // Waits for the panel's card to reach the step's origin before opening, so the view is opened
    // on that state and not on an earlier one.
    QTRY_VERIFY(Cards().shownCard(step.row) &&
                Cards().shownCard(step.row)->origin == step.origin);
    CardView* view = OpenCard(step.row, Open::Enter);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->description(), Q(step.shown));
    EXPECT_EQ(view->source(), Q(step.source));
    EXPECT_EQ(view->showsSource(), *step.source != '\0');
    QTest::keyClick(view, Qt::Key_Escape);
  }
}

TEST_F(CardViewTest, AMegabyteDescriptionOpensWholeAndCopiesWhole) {
  // One line of a megabyte, then a Chinese text with a line break.
  std::string english;
  while (english.size() < (1u << 20)) english += "Deal 3 damage to a minion and draw a card. ";
  std::string chinese;
  while (chinese.size() < (1u << 20)) chinese += "造成三点伤害并抽一张牌。";
  chinese += "\r\n末行";
  const auto role = MakeRole("Alpha");
  MakeStoredCards(role, "alpha");
  // Only the Chinese part is converted with LocalText; the English part is ASCII and is written as
  // it stands.
  MakeCard(role, 1, "长卡", english + "#FUGE#" + LocalText(chinese).bytes());
  // Shown hidden: painting the list is not what is tested here.
  Create();

  // The window is hidden, so the list's activation is emitted directly instead of being clicked.
  emit window->cardList()->activated(window->cardList()->model()->index(0, 0));
  CardView* view = WaitForView();
  ASSERT_TRUE(view);
  QString expected = QString::fromStdString(chinese);
  // The view shows line breaks as "\n", so the file's "\r\n" is replaced before comparing.
  expected.replace("\r\n", "\n");
  EXPECT_EQ(view->description(), expected);
  EXPECT_EQ(view->source(), QString::fromStdString(english));

  // Copying the whole text gives the text, not the blocks it is held in.
  auto edits = view->findChildren<QPlainTextEdit*>();
  // The translation editor is dropped by its object name; the two text views that remain are taken
  // to be the description first, then the source.
  edits.removeIf([](const QPlainTextEdit* edit) { return edit->objectName() == QStringLiteral("translationEditor"); });
  ASSERT_EQ(edits.size(), 2);
  const QString texts[] = {expected, QString::fromStdString(english)};  // description, source
  for (int i = 0; i < 2; ++i) {
    // Selecting all and copying must put the whole text on the clipboard, so the clipboard text is
    // compared with the full expected string.
    edits[i]->selectAll();
    edits[i]->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), texts[i]) << i;
  }
}

}  // namespace
}  // namespace apptest
}  // namespace cb
