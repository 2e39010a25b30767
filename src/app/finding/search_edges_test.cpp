// The search bar at its edges: the last result, what a row says, another
// data folder opened under it, and a translation that arrives last.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <filesystem>
#include <string>

#include "app/finding/search_results.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/translation_service.h"

namespace cb::apptest {
namespace {

class SearchEdgesTest : public BrowserTest {
 protected:
  // Alpha: sixteen stored cards. Beta: sixteen waiting for their translation.
  void MakeRoles() {
    MakeStoredCards(MakeRole("Alpha"), "Alpha");
    const auto beta = MakeRole("Beta");
    for (int n = 1; n <= 16; ++n) MakeCard(beta, n, "Beta" + std::to_string(n), "Beta pending " + std::to_string(n));
  }

  // Shown, its first cards in, the bar opened and the index complete.
  void ShowAndOpenSearch() {
    Create();
    window->resize(1101, 682);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    WaitForReloads();
    QTest::keyClick(window->cardList(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(Field() && Field()->isVisible() && ProgressText().isEmpty(), 30000);
  }

  QLineEdit* Field() { return window->findChild<QLineEdit*>(QStringLiteral("searchField")); }
  QListView* Results() { return window->findChild<QListView*>(QStringLiteral("searchResults")); }
  QString ProgressText() {
    auto* progress = window->findChild<QLabel*>(QStringLiteral("searchProgress"));
    return progress ? progress->text() : QStringLiteral("<none>");
  }
  int RowCount() { return Results()->model()->rowCount(); }
  QVariant At(int row, int role) { return Results()->model()->data(Results()->model()->index(row, 0), role); }

  // The field set to the query, then until `rows` rows show for it.
  void Search(const QString& query, int rows) {
    Field()->setText(query);
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), rows, 30000);
  }
};

TEST_F(SearchEdgesTest, DownStopsOnTheLastResultAndEnterOpensIt) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce);
  ShowAndOpenSearch();
  Search(QStringLiteral("n:alpha1"), 8);  // Alpha1 and Alpha10..16
  const int last = RowCount() - 1;
  for (int i = 0; i < RowCount() + 2; ++i) QTest::keyClick(Field(), Qt::Key_Down);
  EXPECT_EQ(Results()->currentIndex().row(), last);
  const int card = At(last, SearchResults::kCardNumberRole).toInt();
  ASSERT_NE(card, At(0, SearchResults::kCardNumberRole).toInt());
  QTest::keyClick(Field(), Qt::Key_Return);
  WaitForReloads();
  EXPECT_EQ(window->roleList()->currentItem(), At(last, SearchResults::kRoleIndexRole).toInt());
  QTRY_COMPARE(window->cardList()->currentItem(), card - 1);
}

// The name line, then the description around the match: each word once.
TEST_F(SearchEdgesTest, ARowShowsTheMatchedWordsOnce) {
  const auto role = MakeRole("Alpha");
  MakeCard(role, 1, "Ember", "Deal 6 damage to a minion.#FUGE#" + LocalText("对一个随从造成6点伤害").bytes());
  TranslationService service(TranslationService::Answers::AtOnce);
  ShowAndOpenSearch();
  Search(QString::fromUtf8("随从"), 1);
  const QString shown = At(0, Qt::DisplayRole).toString();
  EXPECT_EQ(shown.count(QString::fromUtf8("随从")), 1) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QString::fromUtf8("对一个随从造成6点伤害"))) << shown.toStdString();
  EXPECT_EQ(shown.count(QStringLiteral("Ember")), 1) << shown.toStdString();
}

TEST_F(SearchEdgesTest, AnotherDataFolderClearsTheOldFoldersRows) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce);
  ShowAndOpenSearch();
  // Beta's rows: the second role, which the other folder does not have.
  Search(QStringLiteral("n:beta1"), 8);
  // Another folder whose one role holds nothing the query finds.
  testsupport::TempFolder other;
  std::filesystem::create_directories(other.path() / "Configuration" / "Gamma");
  browser->OpenData(DataBeside(LocalText(other.path().string())));
  QTRY_COMPARE_WITH_TIMEOUT(RowCount(), 0, 30000);
  WaitForReloads();
  EXPECT_EQ(RowCount(), 0);
}

// Card 16 is the last a role's translations reach; its translation is found
// as any other's.
TEST_F(SearchEdgesTest, TheLastCardsTranslationReachesTheIndex) {
  MakeRoles();
  TranslationService service(TranslationService::Answers::AtOnce,
                             {{"Beta pending 15", "第十五张待译"}, {"Beta pending 16", "第十六张待译"}});
  ShowAndOpenSearch();
  browser->ChooseFound(1, 0);
  WaitForReloads();
  for (const auto& [word, card] : {std::pair{"第十五张", 15}, std::pair{"第十六张", 16}}) {
    SCOPED_TRACE(card);
    Search(QString::fromUtf8(word), 1);
    EXPECT_EQ(At(0, SearchResults::kRoleIndexRole).toInt(), 1);
    EXPECT_EQ(At(0, SearchResults::kCardNumberRole).toInt(), card);
    Field()->clear();
    QTRY_COMPARE(RowCount(), 0);
  }
}

}  // namespace
}  // namespace cb::apptest
