/*
 * Drives Keeping through a shown window over real card files in a temporary role folder: F2 and
 * the card view's editor, refusals, a role written in one batch and undone with Ctrl+Z, and a PO
 * file exported, edited and imported. Each test makes its cards, opens the window, acts only
 * through widgets and actions found by objectName, and then compares the files' bytes exactly.
 * SetUp points XDG_STATE_HOME into the test's folder so that undo records land there, and TearDown
 * restores the variable.
 */
#include "app/keeping/keeping.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testing/browser_test_support.h"
#include "testing/fake_translation_service.h"

namespace cb::apptest {
namespace {

namespace fs = std::filesystem;

// Binary mode, so the comparisons see the exact bytes, separators and encoding included.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The bytes a card file holds for a translation, so that expected contents are built as source,
// "#FUGE#", then G(translation).
std::string G(const std::string& utf8) { return LocalText(utf8).bytes(); }

// A window over real files whose undo records go to the test's own folder.
class KeepingTest : public BrowserTest {
 protected:
  // The caller's XDG_STATE_HOME is kept so TearDown can put it back; the undo folder checked later
  // lives under temp/state/card-browser/undo.
  void SetUp() override {
    if (const char* state = std::getenv("XDG_STATE_HOME")) savedState_ = state;
    setenv("XDG_STATE_HOME", (temp.path() / "state").c_str(), 1);
    role_ = MakeRole("甲");
  }
  void TearDown() override {
    BrowserTest::TearDown();
    if (savedState_) {
      setenv("XDG_STATE_HOME", savedState_->c_str(), 1);
    } else {
      unsetenv("XDG_STATE_HOME");
    }
  }

  // u8path because the file name is UTF-8; card n is "卡牌n.card_description" in the role folder.
  fs::path CardFile(int n) const { return role_ / fs::u8path("卡牌" + std::to_string(n) + ".card_description"); }
  // Index n-1 holds card n, so tests using this must have made all 16 cards.
  std::vector<std::string> AllCardBytes() const {
    std::vector<std::string> all;
    for (int n = 1; n <= 16; ++n) all.push_back(ReadAll(CardFile(n)));
    return all;
  }

  // The window shown with the role's cards in.
  void Open() {
    CreateShown();
    WaitForReloads();
  }

  CardView* View() const { return window->findChild<CardView*>(QStringLiteral("cardView")); }
  template <class W>
  W* InView(const char* name) const {
    // Null while no card view exists yet, so callers can poll it inside QTRY_ macros.
    return View() ? View()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
  }
  QAction* Action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }

  // F2 on card item `row` of the card list, as the user presses it.
  void PressF2On(int row) {
    platform::IcoListboxEx* cards = window->cardList();
    cards->setCurrentItem(row);
    cards->setFocus();
    QTest::keyClick(cards, Qt::Key_F2);
    // Waits until the F2 press has both shown the view and opened its editor.
    QTRY_VERIFY(View() && View()->isVisible() && View()->editing());
  }
  // Types the text into the open editor and presses "保存".
  void TypeAndSave(const QString& text) {
    InView<QPlainTextEdit>("translationEditor")->setPlainText(text);
    QTest::mouseClick(InView<QPushButton>("saveTranslationButton"), Qt::LeftButton);
  }
  QString Problem() const { return InView<QLabel>("editProblem")->text(); }

  // The top dialog of the kind with this objectName, once it is shown.
  template <class D>
  D* Shown(const char* name) {
    D* found = nullptr;
    // Of several visible dialogs with the name, the last one findChildren lists is kept.
    const auto look = [&] {
      for (D* d : window->findChildren<D*>(QString::fromLatin1(name)))
        if (d->isVisible()) found = d;
      return found != nullptr;
    };
    // The QTRY_ macro returns on failure, so it runs inside a void lambda; after the 20 s timeout,
    // found stays null.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(look(), 20000); }();
    return found;
  }
  void CloseSummary() { Shown<QMessageBox>("keepSummary")->accept(); }
  void ChooseFile(const char* dialog, const fs::path& file) {
    auto* chooser = Shown<QFileDialog>(dialog);
    ASSERT_TRUE(chooser);
    chooser->selectFile(QString::fromStdString(file.string()));
    static_cast<QDialog*>(chooser)->accept();
  }

  fs::path role_;
  std::optional<std::string> savedState_;
};

TEST_F(KeepingTest, CorrectedInTheViewAndThroughF2TheFileHoldsSourceAndNewText) {
  MakeCard(role_, 1, "一", "Deal 5.#FUGE#" + G("旧译文"));
  MakeCard(role_, 2, "二", "Draw a card.");
  Open();

  PressF2On(0);
  EXPECT_EQ(InView<QPlainTextEdit>("translationEditor")->toPlainText(), QStringLiteral("旧译文"));
  TypeAndSave(QStringLiteral("造成5点伤害。"));
  // Only the piece after the separator changes; the source "Deal 5." keeps its bytes.
  QTRY_COMPARE(ReadAll(CardFile(1)), "Deal 5.#FUGE#" + G("造成5点伤害。"));
  QTRY_VERIFY(!View()->editing());
  // Shown as a stored translation, as a start-up read of the file shows it.
  QTRY_VERIFY(Cards().shownCard(0)->description == LocalText("造成5点伤害。"));
  EXPECT_EQ(Cards().shownCard(0)->origin, DescriptionOrigin::Stored);
  EXPECT_EQ(Cards().shownCard(0)->source, Text("Deal 5."));
  EXPECT_EQ(View()->description(), QStringLiteral("造成5点伤害。"));
  EXPECT_EQ(Element(0, kDescriptionElement), QStringLiteral("造成5点伤害。"));

  // Through the view's own button on an untranslated card.
  View()->showCard(1);
  QTest::mouseClick(InView<QPushButton>("editTranslationButton"), Qt::LeftButton);
  ASSERT_TRUE(View()->editing());
  TypeAndSave(QStringLiteral("抽一张牌。"));
  // A file without a separator gets one appended, followed by the new text.
  QTRY_COMPARE(ReadAll(CardFile(2)), "Draw a card.#FUGE#" + G("抽一张牌。"));
  QTRY_VERIFY(Cards().shownCard(1)->origin == DescriptionOrigin::Stored);
}

TEST_F(KeepingTest, EscAndCancelLeaveTheFileUntouched) {
  MakeCard(role_, 1, "一", "Deal 5.#FUGE#" + G("旧译文"));
  Open();
  const std::string before = ReadAll(CardFile(1));

  PressF2On(0);
  InView<QPlainTextEdit>("translationEditor")->setPlainText(QStringLiteral("不要保存"));
  // Esc leaves editing but keeps the view open and showing the old translation.
  QTest::keyClick(View(), Qt::Key_Escape);
  EXPECT_FALSE(View()->editing());
  EXPECT_TRUE(View()->isVisible());
  EXPECT_EQ(View()->description(), QStringLiteral("旧译文"));

  QTest::mouseClick(InView<QPushButton>("editTranslationButton"), Qt::LeftButton);
  InView<QPlainTextEdit>("translationEditor")->setPlainText(QStringLiteral("也不要保存"));
  QTest::mouseClick(InView<QPushButton>("cancelEditButton"), Qt::LeftButton);
  EXPECT_FALSE(View()->editing());
  // Time for any late write to happen before the bytes are compared.
  QTest::qWait(200);
  EXPECT_EQ(ReadAll(CardFile(1)), before);
  // Nothing saved means no undo record: the folder is either absent or empty.
  EXPECT_FALSE(fs::exists(temp.path() / "state" / "card-browser" / "undo") &&
               !fs::is_empty(temp.path() / "state" / "card-browser" / "undo"));
}

// Each refusal is said in words in the view, the editor stays open and the
// file keeps its bytes.
TEST_F(KeepingTest, RefusalsAreShownInTheViewAndWriteNothing) {
  // `meanwhile` runs between opening the editor and saving; `said` need only be part of the
  // message.
  struct Case {
    const char* name;
    std::string file;
    QString typed;
    QString said;  // a part of the words shown
    std::function<void()> meanwhile;
  };
  const Case cases[] = {
      {"a character 936 cannot hold is named", "Deal 5.", QStringLiteral("笑😀"), QStringLiteral("U+1F600"), {}},
      {"the separator in the text", "Deal 5.", QStringLiteral("甲#FUGE#乙"), QStringLiteral("#FUGE#"), {}},
      {"three pieces in the file", "a#FUGE#b#FUGE#c", QStringLiteral("译文"), QStringLiteral("三段"), {}},
      {"changed on disk since it was shown", "Deal 5.", QStringLiteral("译文"), QStringLiteral("改过"),
       [this] { WriteFile(CardFile(1), "Deal 6."); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCard(role_, 1, "一", c.file);
    Open();
    PressF2On(0);
    if (c.meanwhile) c.meanwhile();
    // Read after `meanwhile`, so the on-disk change is what the file must still hold.
    const std::string before = ReadAll(CardFile(1));
    TypeAndSave(c.typed);
    QTRY_VERIFY(Problem().contains(c.said));
    EXPECT_TRUE(View()->editing());
    // For the emoji case, the message names both the code point and the character itself.
    if (c.typed.contains(QStringLiteral("😀"))) {
      EXPECT_TRUE(Problem().contains(QStringLiteral("😀")));
    }
    QTest::qWait(100);
    EXPECT_EQ(ReadAll(CardFile(1)), before);
    // Closed in each case so the next Open starts from a fresh window and card file.
    CloseBrowser();
  }
}

TEST_F(KeepingTest, ARoleWrittenInOneBatchComesBackExactlyThroughUndo) {
  // The fake service returns each line with a fixed prefix, which the expected bytes below repeat
  // through G.
  testsupport::FakeTranslationService service(
      {.translate = [](std::string_view line) { return "\xE8\xAF\x91 " + std::string(line); }});
  PointAt(service.Url());
  for (int n = 1; n <= 16; ++n) MakeCard(role_, n, "卡" + std::to_string(n), "Card " + std::to_string(n) + ".");
  // Card 5 is remade with a stored translation, so only the other 15 cards have received
  // translations and it keeps its bytes.
  MakeCard(role_, 5, "五", "Five.#FUGE#" + G("五"));
  const std::vector<std::string> before = AllCardBytes();
  Open();
  ASSERT_EQ(Cards().shownCard(0)->origin, DescriptionOrigin::Translated);
  // No write has happened yet, so there is no undo record.
  ASSERT_FALSE(Action("undoWriteAction")->isEnabled());

  Action("storeRoleAction")->trigger();
  auto* question = Shown<QMessageBox>("keepQuestion");
  EXPECT_TRUE(question->text().contains(QStringLiteral("1 个角色中的 15 张")));
  QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("keepWriteButton")), Qt::LeftButton);
  // The summary counts only the cards written, matching the 15 the question named.
  EXPECT_TRUE(Shown<QMessageBox>("keepSummary")->text().contains(QStringLiteral("写入 15 张")));
  CloseSummary();
  for (int n = 1; n <= 16; ++n) {
    const std::string expected =
        n == 5 ? before[4] : "Card " + std::to_string(n) + ".#FUGE#" + G("译 Card " + std::to_string(n) + ".");
    EXPECT_EQ(ReadAll(CardFile(n)), expected) << n;
  }
  WaitForReloads();
  // After the reload, the written cards read back as stored translations.
  QTRY_VERIFY(Cards().shownCard(0) && Cards().shownCard(0)->origin == DescriptionOrigin::Stored);

  QTRY_VERIFY(Action("undoWriteAction")->isEnabled());
  // The window and list get focus so that the Ctrl+Z shortcut reaches the undo action.
  window->activateWindow();
  window->cardList()->setFocus();
  QTRY_VERIFY(window->cardList()->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  // The whole batch comes back in one step, card 5 included.
  QTRY_VERIFY(AllCardBytes() == before);
  // The single record is used up, so undo is disabled again.
  QTRY_VERIFY(!Action("undoWriteAction")->isEnabled());
}

TEST_F(KeepingTest, APoFileExportedAndEditedChangesExactlyThatCard) {
  MakeStoredCards(role_, "卡");
  const std::vector<std::string> before = AllCardBytes();
  Open();
  const fs::path po = temp.path() / "out.po";

  Action("exportRolePoAction")->trigger();
  ChooseFile("poSaveDialog", po);
  // One entry for each of the role's 16 cards.
  EXPECT_TRUE(Shown<QMessageBox>("keepSummary")->text().contains(QStringLiteral("已导出 16 条")));
  CloseSummary();
  std::string text = ReadAll(po);
  // The PO file is searched with UTF-8 literals, unlike the card files, which hold G bytes.
  const std::string old = "msgstr \"抽牌3\"";
  ASSERT_NE(text.find(old), std::string::npos) << text;
  text.replace(text.find(old), old.size(), "msgstr \"摸三张牌\"");
  WriteFile(po, text);

  Action("importPoAction")->trigger();
  ChooseFile("poOpenDialog", po);
  auto* preview = Shown<QDialog>("poImportPreview");
  const QAbstractItemModel* changes =
      preview->findChild<QTableView*>(QStringLiteral("poImportChanges"))->model();
  // The preview lists only the entry whose msgstr differs from the card, labelled by role and card
  // number, with the old and new text.
  ASSERT_EQ(changes->rowCount(), 1);
  EXPECT_EQ(changes->index(0, 0).data().toString(), QStringLiteral("甲/3"));
  EXPECT_EQ(changes->index(0, 1).data().toString(), QStringLiteral("抽牌3"));
  EXPECT_EQ(changes->index(0, 2).data().toString(), QStringLiteral("摸三张牌"));
  QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("poImportButton")), Qt::LeftButton);
  EXPECT_TRUE(Shown<QMessageBox>("keepSummary")->text().contains(QStringLiteral("写入 1 张")));
  std::vector<std::string> expected = before;
  expected[2] = "Draw a card.#FUGE#" + G("摸三张牌");
  // Every other card keeps its bytes; only card 3 (index 2) gets the new translation.
  EXPECT_EQ(AllCardBytes(), expected);
}

}  // namespace
}  // namespace cb::apptest
