// The search bar in the real window: opened and typed into as a user does,
// Enter and clicks choosing a role and card, Esc giving the card list its
// place back, and nothing asked of the service for a role only searched.
#include "app/finding/card_search.h"

#include <QLabel>
#include <QSignalSpy>

#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <filesystem>
#include <string>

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

  // Emptied, and its (empty) results shown.
  void ClearField() {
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

}  // namespace
}  // namespace cb::apptest
