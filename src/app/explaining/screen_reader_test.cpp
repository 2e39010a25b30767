// What a screen reader hears: the window's parts read through Qt's
// accessibility interfaces, as AT-SPI hands them on.
#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>

#include "app/finding/card_search.h"
#include "testing/browser_test_support.h"

namespace cb::apptest {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

QString Heard(QObject* object, QAccessible::Text text = QAccessible::Name) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face ? face->text(text) : QStringLiteral("<none>");
}

class ScreenReaderTest : public BrowserTest {};

TEST_F(ScreenReaderTest, TheListsTheBandAndTheSearchAreNamed) {
  // Role 关羽 with stored cards is made before the window exists, so both lists and the band have
  // something to name.
  MakeStoredCards(MakeRole("关羽"), "卡");
  Create();
  WaitForReloads();
  EXPECT_EQ(Heard(window->roleList()), Q("角色"));
  EXPECT_EQ(Heard(window->cardList()), Q("卡牌"));
  // The band is heard by the role it names.
  EXPECT_EQ(Heard(window->frameComponent()), Q("关羽"));
  // The search field is looked for only after the find action has been triggered.
  window->findChild<QAction*>(QStringLiteral("findAction"))->trigger();
  auto* field = window->findChild<QLineEdit*>(QStringLiteral("searchField"));
  ASSERT_TRUE(field);
  EXPECT_EQ(Heard(field), Q("查找卡牌"));
  EXPECT_EQ(Heard(window->findChild<QListView*>(QStringLiteral("searchResults"))), Q("查找结果"));
}

TEST_F(ScreenReaderTest, TheBandsDescriptionIsTheProgressWithItsReason) {
  const auto role = MakeRole("张飞");
  MakeStoredCards(role, "卡");
  // Card 1 holds English text that must be translated; the expected description gives a refused
  // connection as the reason.
  MakeCard(role, 1, "杀", "Deal 3 damage.");
  Create();
  WaitForReloads();
  // The description joins the band's status text and the summary with "。", the way Update builds
  // it.
  EXPECT_EQ(Heard(window->frameComponent(), QAccessible::Description),
            Q("1 未译。1 张卡牌的描述没有翻译：连接被拒绝"));
}

TEST_F(ScreenReaderTest, TheEmptyHintAndTheDialogsAreHeard) {
  // Created without any role, so the empty hint is shown.
  Create();
  ASSERT_TRUE(EmptyHint());
  EXPECT_EQ(Heard(EmptyHint()), Q("没有角色"));
  EXPECT_TRUE(Heard(EmptyHint(), QAccessible::Description).contains(Q("中没有角色文件夹")));
  WithSettings([](SettingsDialog& dialog) {
    EXPECT_EQ(Heard(&dialog), Q("设置"));
    EXPECT_EQ(Heard(dialog.findChild<QLineEdit*>(QStringLiteral("serviceUrlField"))), Q("翻译服务地址"));
    dialog.reject();
  });
  bool seen = false;
  // The explanation box runs modally inside trigger(), so the check is queued to run from the
  // box's event loop; seen shows that it ran.
  QTimer::singleShot(0, window, [this, &seen] {
    auto* box = window->findChild<QMessageBox*>(QStringLiteral("untranslatedExplanation"));
    ASSERT_TRUE(box);
    seen = true;
    EXPECT_EQ(Heard(box), Q("为什么没有翻译"));
    box->reject();
  });
  window->findChild<QAction*>(QStringLiteral("explainUntranslatedAction"))->trigger();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace cb::apptest
