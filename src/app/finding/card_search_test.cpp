// The search bar in the real window: opened and typed into as a user does,
// Enter and clicks choosing a role and card, Esc giving the card list its
// place back, and nothing asked of the service for a role only searched.
#include "app/finding/card_search.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "app/browser.h"
#include "app/finding/search_results.h"
#include "app/shell/browser_state.h"
#include "files/data_folder.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/translation_service.h"

namespace cb::apptest {
namespace {

class CardSearchWindowTest : public BrowserTest {
 protected:
  // Alpha: every card stored. Beta: card 7 is "Frost Nova", waiting for its
  // translation like every Beta card. Gamma: stored, one Chinese name.
  void MakeRoles() {
    const auto alpha = MakeRole("Alpha");
    MakeStoredCards(alpha, "Alpha");
    const auto beta = MakeRole("Beta");
    for (int n = 1; n <= 16; ++n) {
      MakeCard(beta, n, n == 7 ? "Frost Nova" : "Beta" + std::to_string(n),
               n == 7 ? "Freeze all enemy minions." : "Beta pending " + std::to_string(n));
    }
    const auto gamma = MakeRole("Gamma");
    MakeStoredCards(gamma, "Gamma");
    MakeCard(gamma, 12, "火球术", "Deal 6 damage.#FUGE#" + LocalText("造成6点伤害").bytes());
  }

  // The window shown and its first cards in, the search index complete.
  void Show() {
    Create();
    window->resize(1101, 682);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    WaitForReloads();
  }

  // The bar, once the browser has made it (first paint or Ctrl+F).
  CardSearch& Search() {
    auto* bar = window->findChild<CardSearch*>(QStringLiteral("cardSearch"));
    EXPECT_TRUE(bar);
    return *bar;
  }
  QLineEdit* Field() { return Search().findChild<QLineEdit*>(QStringLiteral("searchField")); }
  QListView* Results() { return Search().findChild<QListView*>(QStringLiteral("searchResults")); }
  QString ProgressText() { return Search().findChild<QLabel*>(QStringLiteral("searchProgress"))->text(); }

  // The rows shown, as the results' model tells them.
  struct Row {
    int role, card;
    search::MatchField field;
  };
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    const QAbstractItemModel* model = Results()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      const QModelIndex at = model->index(r, 0);
      rows.push_back({model->data(at, SearchResults::kRoleIndexRole).toInt(),
                      model->data(at, SearchResults::kCardNumberRole).toInt(),
                      static_cast<search::MatchField>(model->data(at, SearchResults::kMatchFieldRole).toInt())});
    }
    return rows;
  }

  void OpenAndWaitForIndex() {
    QTest::keyClick(window->cardList(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Search().isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(Search().progress().indexed, Search().progress().total, 30000);
  }

  QImage Grab() { return window->grab().toImage(); }

  // Typed key by key (ASCII), or put in whole as an input method does; then
  // until the rows for it are shown.
  void Type(const QString& text) {
    QSignalSpy shown(&Search(), &CardSearch::resultsShown);
    if (text.toLatin1() == text.toUtf8()) {
      QTest::keyClicks(Field(), text);
    } else {
      Field()->insert(text);
    }
    QTRY_VERIFY(!shown.isEmpty());
  }

  // The cards among the rows, sorted.
  FoundCards CardRows() {
    FoundCards cards;
    for (const Row& row : Rows()) {
      if (row.card > 0) cards.emplace_back(row.role, row.card);
    }
    std::sort(cards.begin(), cards.end());
    return cards;
  }
  QString CountText() { return Search().findChild<QLabel*>(QStringLiteral("searchCount"))->text(); }

  // The options the browser starts with as the program gives them.
  Browser::Options Options() {
    return {.runDirectory = RunDirectoryText(), .data = Data(), .serviceUrl = Text(TestServiceUrl())};
  }
  // As Create does, with these options.
  void CreateWith(Browser::Options options) {
    browser = std::make_unique<Browser>(std::move(options));
    window = &browser->window();
    CurrentBrowser() = browser.get();
    platform::OpenGuiGate(window);
    browser->RaiseCreationEvents();
  }
  void ShowCreated() {
    window->resize(1101, 682);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }

  // Emptied, and its (empty) results shown.
  void ClearField() {
    if (Field()->text().isEmpty()) return;
    QSignalSpy shown(&Search(), &CardSearch::resultsShown);
    Field()->clear();
    QTRY_VERIFY(!shown.isEmpty());
  }
};

TEST_F(CardSearchWindowTest, TypingShowsResultsAndEnterChoosesTheRoleAndMarksTheCard) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce);
  Show();
  OpenAndWaitForIndex();
  EXPECT_TRUE(Field()->hasFocus());

  Type("frost");
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].role, 1);
  EXPECT_EQ(Rows()[0].card, 7);
  EXPECT_EQ(ProgressText(), "") << "nothing left to index";
  ClearField();

  // Enter straight after the last key takes the best row for all that was
  // typed, even while it is still being looked for.
  QTest::keyClicks(Field(), "frost");
  QTest::keyClick(Field(), Qt::Key_Return);
  QTRY_COMPARE(window->roleList()->currentItem(), 1);
  EXPECT_EQ(CurrentRole, Text("Beta"));
  EXPECT_EQ(window->windowTitle(), "Beta");
  WaitForReloads();
  EXPECT_EQ(window->cardList()->currentItem(), 6) << "card 7 current";
  platform::IcoListboxEx* cards = window->cardList();
  auto* mark = cards->viewport()->findChild<QWidget*>("cardMark");
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->isVisible()) << "card 7 outlined";
  QTRY_COMPARE(mark->geometry(), cards->visualRect(cards->model()->index(6, 0)));

  // Until the next selection: a card clicked.
  QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(cards->model()->index(0, 0)).center());
  EXPECT_FALSE(mark->isVisible());
}

TEST_F(CardSearchWindowTest, UpAndDownMoveThroughResultsAndAClickChoosesOne) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce);
  Show();
  OpenAndWaitForIndex();
  // Chinese comes in whole from an input method, not key by key.
  Type(QString::fromUtf8("火球"));
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].role, 2);
  EXPECT_EQ(Rows()[0].card, 12);

  ClearField();
  Type("n:alpha1");
  // Alpha1 and Alpha10..16: whole-word match first.
  ASSERT_EQ(Rows().size(), 8u);
  EXPECT_EQ(Rows()[0].card, 1);
  EXPECT_EQ(Rows()[1].card, 10);
  QTest::keyClick(Field(), Qt::Key_Down);
  QTest::keyClick(Field(), Qt::Key_Down);
  EXPECT_EQ(Results()->currentIndex().row(), 2);
  QTest::keyClick(Field(), Qt::Key_Up);
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(window->roleList()->currentItem(), 0);
  WaitForReloads();
  EXPECT_EQ(window->cardList()->currentItem(), 9) << "Alpha10 marked";

  // A click on a row chooses it as Enter does.
  ClearField();
  Type(QString::fromUtf8("造成6点"));
  ASSERT_EQ(Rows().size(), 1u);
  QListView* results = Results();
  const QRect row = results->visualRect(results->model()->index(0, 0));
  QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(window->roleList()->currentItem(), 2);
  EXPECT_EQ(CurrentRole, Text("Gamma"));
  WaitForReloads();
  EXPECT_EQ(window->cardList()->currentItem(), 11);
}

TEST_F(CardSearchWindowTest, EscGivesTheCardListItsPlaceBackPixelForPixel) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce);
  Show();
  // The user was in the card list, where Esc puts the focus back.
  window->cardList()->setFocus();
  QTest::qWait(50);
  const QRect cardsBefore = window->cardList()->geometry();
  const QRect rolesBefore = window->roleList()->geometry();
  const QImage before = Grab();

  OpenAndWaitForIndex();
  EXPECT_EQ(window->cardList()->height(), cardsBefore.height() - Search().barHeight());
  EXPECT_EQ(window->cardList()->y(), cardsBefore.y() + Search().barHeight());
  EXPECT_EQ(window->cardList()->geometry().bottom(), cardsBefore.bottom());
  QTest::keyClicks(Field(), "zzz-nothing");
  QTest::keyClick(Field(), Qt::Key_Escape);
  EXPECT_FALSE(Search().isOpen());
  EXPECT_EQ(window->cardList()->geometry(), cardsBefore);
  EXPECT_EQ(window->roleList()->geometry(), rolesBefore);
  EXPECT_TRUE(Grab() == before) << "the window as it was before the search";

  // "/" in the card list opens it too, and a resize keeps the bar in place.
  QTest::keyClick(window->cardList(), '/');
  EXPECT_TRUE(Search().isOpen());
  window->resize(900, 600);
  QTRY_COMPARE(window->cardList()->y(), Search().geometry().bottom() + 1);
  QTest::keyClick(Field(), Qt::Key_Escape);
  EXPECT_EQ(window->cardList()->y(), cardsBefore.y());
}

TEST_F(CardSearchWindowTest, ARoleOnlySearchedIsNeverAskedFor) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce);
  Show();
  EXPECT_EQ(service.Count(), 0u) << "Alpha holds every translation";
  OpenAndWaitForIndex();
  Type("pending");
  ASSERT_EQ(Rows().size(), 15u);
  QTest::qWait(200);
  EXPECT_EQ(service.Count(), 0u) << "Beta's cards were only searched";

  // Chosen, Beta is a normal selection: its cards are asked for.
  QTest::keyClick(Field(), Qt::Key_Return);
  WaitForReloads();
  EXPECT_EQ(service.Count(), 16u);
}

// The index is read behind the first role's cards and translations, not
// beside them; opening the search wants it at once.
TEST_F(CardSearchWindowTest, TheIndexWaitsForTheFirstRoleUnlessTheSearchIsOpened) {
  MakeRoles();
  const auto first = MakeRole("Aardvark");
  for (int n = 1; n <= 16; ++n) MakeCard(first, n, "Aard" + std::to_string(n), "Aard pending " + std::to_string(n));
  TranslationService service(TranslationService::Answers::WhenReleased,
                             {{"Aard pending 3", "土豚三号"}});
  Create();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTRY_COMPARE(service.Count(), 1u);
  QTest::qWait(300);
  EXPECT_EQ(window->findChild<CardSearch*>(), nullptr) << "the first role's translations are still coming";

  service.Release(16);
  WaitForReloads();
  QTRY_VERIFY(window->findChild<CardSearch*>());
  EXPECT_EQ(Search().progress().total, 4);
  QTRY_COMPARE_WITH_TIMEOUT(Search().progress().indexed, 4, 30000);
  // What came back before the search bar was made is searchable.
  QTest::keyClick(window->cardList(), Qt::Key_F, Qt::ControlModifier);
  Type(QString::fromUtf8("土豚"));
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].card, 3);
  EXPECT_EQ(Rows()[0].field, search::MatchField::kReceivedTranslation);
  QTest::keyClick(Field(), Qt::Key_Escape);

  // Another folder: its index waits again, until the search is opened.
  const auto other = temp.path() / "other";
  const auto role = other / "Configuration" / "Zebra";
  std::filesystem::create_directories(role);
  for (int n = 1; n <= 16; ++n) MakeCard(role, n, "Zebra" + std::to_string(n), "Zebra pending " + std::to_string(n));
  browser->OpenData(*DataOfFolder(LocalText(other.string()), RunDirectoryText()));
  QTRY_COMPARE(service.Count(), 17u);
  QTest::qWait(300);
  EXPECT_EQ(Search().progress().indexed, 0) << "Zebra's translations are still coming";
  EXPECT_EQ(Search().progress().total, 1);
  QTest::keyClick(window->cardList(), Qt::Key_F, Qt::ControlModifier);
  QTRY_COMPARE(Search().progress().indexed, 1);
  Type("zebra7");
  EXPECT_EQ(Rows().size(), 1u);
  service.Release(16);
}

// Cards that are all in before the window shows them (every card stored)
// leave the index for after the window's first paint; reading it makes none
// of the bar's field and results.
TEST_F(CardSearchWindowTest, TheIndexWaitsForTheFirstPaintAndMakesNoBar) {
  MakeRoles();
  Create();
  WaitForReloads();
  QTest::qWait(200);
  EXPECT_EQ(window->findChild<CardSearch*>(), nullptr) << "nothing painted yet";

  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTRY_VERIFY(window->findChild<CardSearch*>() != nullptr);
  QTRY_COMPARE_WITH_TIMEOUT(window->findChild<CardSearch*>()->progress().indexed, 3, 30000);
  EXPECT_EQ(window->findChild<QLineEdit*>(), nullptr);
  EXPECT_EQ(window->findChild<CardSearch*>()->findChild<QListView*>(), nullptr);
}

// Every state a card can be in, found through the bar: Aardvark (shown
// first) has card 1 received, card 2 remembered (the same text as card 1),
// card 3 failed and the rest pending; Alpha and twelve more roles are
// stored. What the card panel tells before the bar exists counts too.
TEST_F(CardSearchWindowTest, StatesExclusionsAndEitherOrThroughTheBar) {
  const auto first = MakeRole("Aardvark");
  MakeCard(first, 1, "Aard1", "Same words.");
  MakeCard(first, 2, "Aard2", "Same words.");
  MakeCard(first, 3, "Aard3", "Fail me.");
  for (int n = 4; n <= 16; ++n) MakeCard(first, n, "Aard" + std::to_string(n), "Aard pending " + std::to_string(n));
  MakeStoredCards(MakeRole("Alpha"), "Alpha");
  for (int r = 1; r <= 12; ++r) MakeStoredCards(MakeRole("S" + std::to_string(r + 10)), "Stored");
  TranslationService service(TranslationService::Answers::WhenReleased,
                             {{"Same words.", "同样的话"}, {"Aard pending 4", "土豚四号"}});
  service.FailFor("Fail me.");
  Browser::Options options = Options();
  options.cacheFolder = (temp.path() / "cache").string();
  options.rememberTranslations = true;
  CreateWith(std::move(options));
  ShowCreated();
  QTRY_COMPARE(service.Count(), 1u);
  service.Release(1);  // card 1; card 2 is recalled without asking
  QTRY_COMPARE(service.Count(), 2u);
  service.Release(1);  // card 3 fails
  QTRY_VERIFY(Cards().shownCard(2) && Cards().shownCard(2)->origin == DescriptionOrigin::Failed);
  QTRY_COMPARE(service.Count(), 3u);  // card 4 waits
  OpenAndWaitForIndex();

  const auto aard = [](std::initializer_list<int> cards) {
    FoundCards found;
    for (int card : cards) found.emplace_back(0, card);
    return found;
  };
  FoundCards pending, alpha;
  for (int n = 4; n <= 16; ++n) pending.emplace_back(0, n);
  for (int n = 1; n <= 16; ++n) alpha.emplace_back(1, n);
  const struct {
    const char* query;
    FoundCards cards;
    const char* count;
  } cases[] = {
      {"is:received", aard({1}), "1 张卡牌"},
      {"is:remembered", aard({2}), "1 张卡牌"},
      {"状态:失败", aard({3}), "1 张卡牌"},
      {"is:pending", pending, "13 张卡牌"},
      {"r:alpha is:stored", alpha, "16 张卡牌"},
      {"aard -pending", aard({1, 2, 3}), "3 张卡牌，1 个角色"},
      {"n:aard2 OR n:alpha16", {{0, 2}, {1, 16}}, "2 张卡牌"},
      {"is:failed | is:remembered", aard({2, 3}), "2 张卡牌"},
      {"is:stored -is:stored", {}, "0 张卡牌"},
      {"is:stored", {}, "200+ 张卡牌"},  // 13 roles of 16: the rows are cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    ClearField();
    EXPECT_EQ(CountText(), "") << "nothing counted for the empty field";
    Type(QString::fromUtf8(c.query));
    if (std::string(c.query) != "is:stored") {
      EXPECT_EQ(CardRows(), c.cards);
    }
    EXPECT_EQ(CountText(), QString::fromUtf8(c.count));
  }
  EXPECT_EQ(Rows().size(), 200u);

  // A state told after the bar exists: card 4 received.
  service.Release(1);
  QTRY_VERIFY(Cards().shownCard(3) && Cards().shownCard(3)->origin == DescriptionOrigin::Translated);
  ClearField();
  Type("is:received");
  EXPECT_EQ(CardRows(), aard({1, 4}));
  service.Release(100);
}

// The rules behind "?", the name row showing its description's match, and
// what the results' menu does with the cards found.
TEST_F(CardSearchWindowTest, HelpCountAndTheResultsMenuActOnExactlyTheCardsFound) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce);
  Show();
  OpenAndWaitForIndex();

  auto* help = Search().findChild<QToolButton*>(QStringLiteral("searchHelp"));
  ASSERT_TRUE(help);
  for (const char* word : {"n:", "d:", "r:", "\"\"", "is:pending", "状态:失败", "OR", "|", "-"})
    EXPECT_TRUE(help->toolTip().contains(QString::fromUtf8(word))) << word;
  QTest::mouseClick(help, Qt::LeftButton);
  QTRY_VERIFY(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), help->toolTip());

  // Found by its name, Alpha1 shows where "draw" matched its description,
  // marked.
  Type("alpha1 draw");
  ASSERT_EQ(Rows().size(), 8u);
  EXPECT_EQ(Rows()[0].field, search::MatchField::kName);
  EXPECT_TRUE(Results()->model()->data(Results()->model()->index(0, 0)).toString().contains("Draw a card."));
  const QImage painted = Results()->viewport()->grab().toImage();
  bool marked = false;
  for (int y = 0; y < painted.height() && !marked; ++y)
    for (int x = 0; x < painted.width() && !marked; ++x) marked = painted.pixelColor(x, y) == QColor(0xff, 0xe0, 0x8a);
  EXPECT_TRUE(marked) << "the match in the description is painted marked";
  EXPECT_EQ(CountText(), "8 张卡牌");

  // Everything found: a role row and sixteen cards.
  ClearField();
  Type("alpha");
  const FoundCards found = CardRows();
  ASSERT_EQ(found.size(), 16u);
  ASSERT_EQ(Rows().size(), 17u) << "Alpha's own row";
  EXPECT_EQ(CountText(), "16 张卡牌，1 个角色");

  // The menu offers the three and the last two hand over what was found.
  FoundCards exported, stored;
  QObject::connect(&Search(), &CardSearch::exportRequested, &Search(), [&](const FoundCards& cards) { exported = cards; });
  QObject::connect(&Search(), &CardSearch::storeRequested, &Search(), [&](const FoundCards& cards) { stored = cards; });
  QStringList offered;
  QTimer::singleShot(100, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      offered << action->text();
      if (action->text() == QString::fromUtf8("导出为 PO…")) action->trigger();
    }
    menu->close();
  });
  emit Results()->customContextMenuRequested(Results()->visualRect(Results()->model()->index(1, 0)).center());
  EXPECT_EQ(offered, QStringList({QString::fromUtf8("复制全部"), QString::fromUtf8("导出为 PO…"),
                                  QString::fromUtf8("把译文写入数据…")}));
  std::sort(exported.begin(), exported.end());
  EXPECT_EQ(exported, found);
  window->findChild<QAction*>(QStringLiteral("storeFoundAction"))->trigger();
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, found);

  // Copied: one card a line, role, number, name and the description shown.
  QApplication::clipboard()->clear();
  window->findChild<QAction*>(QStringLiteral("copyFoundAction"))->trigger();
  const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 16);
  QStringList expected;
  for (int n = 1; n <= 16; ++n)
    expected << QString::fromUtf8("Alpha\t%1\tAlpha%1\t抽牌%1").arg(n);
  QStringList sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
}

// Past searches: chosen or left with Esc, they come back newest first with
// Up in the empty field after a restart, once each.
TEST_F(CardSearchWindowTest, PastSearchesComeBackAfterARestart) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce);
  QStringList saved;
  Browser::Options options = Options();
  options.searchHistoryChanged = [&saved](const QStringList& past) { saved = past; };
  CreateWith(options);
  ShowCreated();
  WaitForReloads();
  OpenAndWaitForIndex();
  Type("frost");
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(saved, QStringList({"frost"}));
  WaitForReloads();
  OpenAndWaitForIndex();
  ClearField();
  Type("alpha2");
  QTest::keyClick(Field(), Qt::Key_Escape);
  EXPECT_EQ(saved, QStringList({"alpha2", "frost"}));
  WaitForReloads();
  CloseBrowser();

  options.searchHistory = saved;
  CreateWith(options);
  ShowCreated();
  WaitForReloads();
  OpenAndWaitForIndex();
  ASSERT_TRUE(Field()->text().isEmpty());
  const auto key = [&](Qt::Key k) {
    QTest::keyClick(Field(), k);
    return Field()->text();
  };
  EXPECT_EQ(key(Qt::Key_Up), "alpha2");
  EXPECT_EQ(key(Qt::Key_Up), "frost");
  EXPECT_EQ(key(Qt::Key_Up), "frost") << "the oldest stays";
  EXPECT_EQ(key(Qt::Key_Down), "alpha2");
  EXPECT_EQ(key(Qt::Key_Down), "");
  EXPECT_EQ(key(Qt::Key_Up), "alpha2");
  // A past search shown is searched: Enter chooses its best row and it
  // becomes the newest once.
  QTRY_COMPARE(Rows().size(), 1u);
  ClearField();
  Type("frost");
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(saved, QStringList({"frost", "alpha2"}));
}

}  // namespace
}  // namespace cb::apptest
