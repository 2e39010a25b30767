/*
 * Tests ComputeListLayout's arithmetic and the real main window. They cover its form geometry and
 * first layout, its re-layout after each size change, and its role list built from the
 * Configuration folders. They also check the empty-configuration captions, and that a click on a
 * role updates both captions and starts a reload. The data comes from BrowserTest helpers, and
 * each window comes from Create().
 */
#include "app/main_window.h"

#include <QTest>
#include <filesystem>

#include "app/browser_state.h"
#include "app/browser_test_support.h"
#include "platform/ui/qt_text.h"

namespace cb::apptest {
namespace {

TEST(ComputeListLayoutTest, RoleListBelowTheCardStripDownToTheOuterBottom) {
  // Worked numbers: the role list starts at 31 + 738 = 769, and with client height 682 its height
  // is 682 - 769 = -87. At height 1050 it is 1050 - 769 = 281.
  const ListLayout first = ComputeListLayout(1101, 682, 31, 738);
  EXPECT_EQ(first.cardListWidth, 1101);
  EXPECT_EQ(first.roleListTop, 769);
  EXPECT_EQ(first.roleListWidth, 1101);
  EXPECT_EQ(first.roleListHeight, -87);
  EXPECT_EQ(ComputeListLayout(1920, 1050, 31, 738).roleListHeight, 281);
}

class MainWindowTest : public BrowserTest {};

TEST_F(MainWindowTest, FormGeometryAndTheFirstLayoutOnTheStoredSize) {
  MakeStoredCards(MakeRole("Alpha"), "a");
  MainWindow& w = Create();
  // Create() builds the window but does not show it; showing is left to showInPlacement.
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.geometry(), QRect(50, 50, 1101, 682));
  EXPECT_EQ(w.roleList()->objectName(), "RoleList");
  EXPECT_EQ(w.roleList()->property("formName").toString(), QString::fromUtf8("角色列表框EX"));
  EXPECT_EQ(w.cardList()->property("formName").toString(), QString::fromUtf8("图标列表框EX"));
  EXPECT_EQ(w.frameComponent()->property("formName").toString(), QString::fromUtf8("窗口EX1"));
  // 3 is the maximised placement the creation handler chose.
  EXPECT_EQ(w.placement, 3);
  // The size-changed event right after creation sees the stored window.
  EXPECT_EQ(w.lastLayout().roleListHeight, -87);
  EXPECT_EQ(w.lastLayout().roleListTop, 769);
  EXPECT_EQ(w.cardList()->geometry(), QRect(1, 31, 1101, 738));
  // The computed layout keeps -87, but the widget itself is expected to end up 0 high.
  EXPECT_EQ(w.roleList()->geometry(), QRect(0, 769, 1101, 0));
}

TEST_F(MainWindowTest, EverySizeChangeReLaysTheListsFromTheOuterSize) {
  MakeStoredCards(MakeRole("Alpha"), "a");
  MainWindow& w = Create();
  w.showInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Checks against frameGeometry, the outer size, not the client area. The role list's expected
  // height is the outer height less its fixed top of 769.
  auto expectLaidOut = [&](const char* when) {
    const QRect outer = w.frameGeometry();
    EXPECT_EQ(w.cardList()->geometry(), QRect(1, 31, outer.width(), 738)) << when;
    EXPECT_EQ(w.roleList()->geometry().top(), 769) << when;
    EXPECT_EQ(w.roleList()->geometry().left(), 0) << when;
    EXPECT_EQ(w.roleList()->width(), outer.width()) << when;
    EXPECT_EQ(w.lastLayout().roleListHeight, outer.height() - 769) << when;
  };
  // Maximising happens through the windowing system, so the test waits for it before checking.
  QTRY_VERIFY(w.isMaximized());
  expectLaidOut("maximised");
  // The window leaves the maximised state first so that the 1000 by 900 resize takes effect.
  w.showNormal();
  w.resize(1000, 900);
  QTRY_COMPARE(w.width(), 1000);
  expectLaidOut("resized");
  EXPECT_EQ(w.roleList()->height(), w.frameGeometry().height() - 769);
}

TEST_F(MainWindowTest, RolesInFolderSearchOrderWithTitlesAndPictures) {
  const std::vector<std::string> roles = {"剑圣", "Bravo", "月之女祭司", "Alpha"};
  // Every role except "Bravo" gets its picture; the non-ASCII names check that titles survive the
  // text conversion.
  for (const auto& role : roles) MakeStoredCards(MakeRole(role, role != "Bravo"), role);
  // A dot-folder, a folder nested inside a role and a loose file in Configuration must all be left
  // out of the role list.
  std::filesystem::create_directories(temp.path() / "Configuration" / ".hidden");
  std::filesystem::create_directories(temp.path() / "Configuration" / "Alpha" / "nested");
  WriteFile(temp.path() / "Configuration" / "plain.jpg", JpegOf(Qt::green, 4, 4));

  // The order the file system lists the folders in, dot-folders left out.
  std::vector<std::string> expected;
  // The expected order is the file system's own listing order, unsorted, because the role list
  // follows the folder search.
  for (const auto& entry : std::filesystem::directory_iterator(temp.path() / "Configuration")) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name[0] != '.') expected.push_back(name);
  }
  ASSERT_EQ(expected.size(), 4u);

  MainWindow& w = Create();
  ASSERT_EQ(w.roleList()->itemCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const std::string& name = expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(platform::GetItemTitle_IcoListboxEx(w.roleList(), i), LocalText(name));
    const platform::IconItem* item = w.roleList()->item(i);
    if (name == "Bravo") {
      EXPECT_FALSE(item->picture) << "a role without its picture is listed without one";
    } else {
      ASSERT_TRUE(item->picture) << name;
      // The stored picture is 40 by 30. The drawn one is scaled to 96 by 72, which keeps the 4:3
      // aspect.
      EXPECT_EQ(item->given->size(), QSize(40, 30));
      EXPECT_EQ(item->picture->size(), QSize(96, 72));  // as drawn: the icon box, aspect kept
    }
  }
  // Item 0 becomes current, and CurrentRole and both captions come from it.
  EXPECT_EQ(w.roleList()->currentItem(), 0);
  EXPECT_EQ(CurrentRole, LocalText(expected[0]));
  EXPECT_EQ(w.windowTitle(), QString::fromStdString(expected[0]));
  EXPECT_EQ(w.frameComponent()->title(), QString::fromStdString(expected[0]));
  EXPECT_EQ(w.cardList()->itemCount(), 16);
}

TEST_F(MainWindowTest, EmptyConfigurationGivesNoRolesAndEmptyCaptions) {
  std::filesystem::create_directories(temp.path() / "Configuration");
  MainWindow& w = Create();
  EXPECT_EQ(w.roleList()->itemCount(), 0);
  // With no items, no item is current (-1), and CurrentRole and both captions stay empty.
  EXPECT_EQ(w.roleList()->currentItem(), -1);
  EXPECT_EQ(CurrentRole, Text());
  EXPECT_TRUE(w.windowTitle().isEmpty());
  EXPECT_TRUE(w.frameComponent()->title().isEmpty());
  // The card list still holds its 16 empty cards.
  EXPECT_EQ(w.cardList()->itemCount(), 16);
}

TEST_F(MainWindowTest, SelectingARoleUpdatesBothCaptionsEvenWhenAlreadyCurrent) {
  for (const char* role : {"Alpha", "Bravo"}) MakeStoredCards(MakeRole(role), role);
  MainWindow& w = Create();
  w.showInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTRY_VERIFY(w.roleList()->isVisible() && w.roleList()->height() > 0);

  // With two roles, 1 - current is always the other item.
  const int other = 1 - w.roleList()->currentItem();
  const Text otherTitle = platform::GetItemTitle_IcoListboxEx(w.roleList(), other);
  // The click lands in the middle of the other role's item as the list draws it.
  const QPoint at = w.roleList()->visualRect(w.roleList()->model()->index(other, 0)).center();
  QTest::mouseClick(w.roleList()->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(CurrentRole, otherTitle);
  EXPECT_EQ(platform::FromQString(w.windowTitle()), otherTitle);
  EXPECT_EQ(platform::FromQString(w.frameComponent()->title()), otherTitle);

  const std::uint64_t before = LatestReload.load();
  // The captions are overwritten here so the second click must set them again.
  w.setWindowTitle("changed");
  w.frameComponent()->setTitle("changed");
  QTest::mouseClick(w.roleList()->viewport(), Qt::LeftButton, {}, at);  // the same role again
  // A click on the role that is already current still starts exactly one new reload.
  EXPECT_EQ(LatestReload.load(), before + 1) << "a full reload starts again";
  EXPECT_EQ(platform::FromQString(w.windowTitle()), otherTitle);
  EXPECT_EQ(platform::FromQString(w.frameComponent()->title()), otherTitle);
}

}  // namespace
}  // namespace cb::apptest
