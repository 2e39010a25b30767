// The browser's window from the keyboard and through assistive technology.
#include <QAccessible>
#include <QTest>

#include "app/shell/browser_state.h"
#include "app/shell/main_window.h"
#include "platform/ui/element_template.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"

namespace cb::apptest {
namespace {

// Each test gets BrowserTest's data folder and browser set-up; Create() gives a hidden window.
class KeyboardAccessTest : public BrowserTest {};

TEST_F(KeyboardAccessTest, TabAndShiftTabMoveBetweenTheRoleListAndTheCardList) {
  // Two roles, so the role list has more than one item and focus moves between real lists.
  for (const char* role : {"Alpha", "Bravo"}) MakeStoredCards(MakeRole(role), role);
  MainWindow& w = Create();
  w.ShowInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  w.roleList()->setFocus();
  // Polls rather than checks once, because focus is granted only after the window has become
  // active.
  QTRY_VERIFY(w.roleList()->hasFocus());
  // One row per key press: the key, its modifiers, and the widget that must hold focus afterwards.
  // Two Tabs go card list and back, then two Backtabs repeat the round in reverse.
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* focused;
  } const steps[] = {
      {Qt::Key_Tab, Qt::NoModifier, w.cardList()},
      {Qt::Key_Tab, Qt::NoModifier, w.roleList()},
      {Qt::Key_Backtab, Qt::ShiftModifier, w.cardList()},
      {Qt::Key_Backtab, Qt::ShiftModifier, w.roleList()},
  };
  // Saved so the last check can show that moving focus did not change the chosen role.
  const int role = w.roleList()->currentItem();
  for (const Step& step : steps) {
    // The key goes to whichever widget holds focus now, as a real key press would.
    QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
    EXPECT_EQ(QApplication::focusWidget(), step.focused) << step.key;
  }
  EXPECT_EQ(w.roleList()->currentItem(), role);  // moving the focus chose no role
}

TEST_F(KeyboardAccessTest, CardsExposeTheirNameAndDescriptionAndRolesTheirTitle) {
  MakeStoredCards(MakeRole("Alpha"), "a");
  MainWindow& w = Create();
  w.ShowInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(w.cardList());
  ASSERT_TRUE(cards);
  // Every role shows 16 cards.
  ASSERT_EQ(cards->childCount(), 16);
  for (int i : {0, 9, 15}) {
    QAccessibleInterface* card = cards->child(i);
    ASSERT_TRUE(card);
    // Item i carries number i + 1, so child 9 must be named "a10" and its description must end in
    // 10.
    EXPECT_EQ(card->text(QAccessible::Name), QString("a%1").arg(i + 1));
    EXPECT_EQ(card->text(QAccessible::Description), QString::fromUtf8("抽牌%1").arg(i + 1));
  }
  QAccessibleInterface* roles = QAccessible::queryAccessibleInterface(w.roleList());
  ASSERT_TRUE(roles);
  ASSERT_EQ(roles->childCount(), 1);
  EXPECT_EQ(roles->child(0)->text(QAccessible::Name), "Alpha");
}

}  // namespace
}  // namespace cb::apptest
