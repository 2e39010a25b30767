#include "app/shell/main_window.h"

#include <QTest>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/browser_state.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"

namespace cb::apptest {
namespace {

TEST(ComputeListLayoutTest, TheRoleListKeepsOneFullRowInsideTheClientArea) {
  // One row of roles needs 143 pixels here; the stored layout needs a client
  // area of 31 + 738 + 143 = 912 pixels for it.
  constexpr int kRow = 143;
  struct Case {
    const char* window;
    int clientHeight, cardHeight, roleTop, roleHeight;
  };
  const std::vector<Case> cases = {
      {"too low for any card", 100, 0, 31, 69},
      {"600 high", 600, 426, 457, 143},
      {"the restored 1101 x 682", 682, 508, 539, 143},
      {"maximised on a 1366 x 768 screen under a 19-pixel title bar", 749, 575, 606, 143},
      {"just tall enough", 912, 738, 769, 143},
      {"maximised on a 1920 x 1080 screen", 1050, 738, 769, 281},
      {"1200 high", 1200, 738, 769, 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const ListLayout layout = ComputeListLayout(1101, c.clientHeight, 31, 738, kRow);
    EXPECT_EQ(layout.cardListWidth, 1101);
    EXPECT_EQ(layout.roleListWidth, 1101);
    EXPECT_EQ(layout.cardListHeight, c.cardHeight);
    EXPECT_EQ(layout.roleListTop, c.roleTop);
    EXPECT_EQ(layout.roleListHeight, c.roleHeight);
  }
  // Every height from 600 to 1200: the role list ends at the client area's
  // bottom with at least one full row; the cards give up only what that
  // needs and have their stored 738 pixels wherever the window allows.
  for (int h = 600; h <= 1200; ++h) {
    SCOPED_TRACE(h);
    const ListLayout layout = ComputeListLayout(1366, h, 31, 738, kRow);
    EXPECT_EQ(layout.roleListTop + layout.roleListHeight, h);
    EXPECT_GE(layout.roleListHeight, kRow);
    EXPECT_EQ(layout.roleListTop, 31 + layout.cardListHeight);
    EXPECT_EQ(layout.cardListHeight, std::min(738, h - 31 - kRow));
  }
}

class MainWindowTest : public BrowserTest {
 protected:
  // The layout expected for the window's client height now.
  static ListLayout Expected(const MainWindow& w) {
    return ComputeListLayout(w.frameGeometry().width(), w.height(), 31, 738, RoleRowHeight(*w.roleList()));
  }
};

TEST_F(MainWindowTest, FormGeometryAndTheFirstLayoutOnTheStoredSize) {
  MakeStoredCards(MakeRole("Alpha"), "a");
  MainWindow& w = Create();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.geometry(), QRect(50, 50, 1101, 682));
  EXPECT_EQ(w.roleList()->objectName(), "RoleList");
  EXPECT_EQ(w.roleList()->property("formName").toString(), QString::fromUtf8("角色列表框EX"));
  EXPECT_EQ(w.cardList()->property("formName").toString(), QString::fromUtf8("图标列表框EX"));
  EXPECT_EQ(w.frameComponent()->property("formName").toString(), QString::fromUtf8("窗口EX1"));
  EXPECT_EQ(w.placement, 3);
  EXPECT_EQ(w.storedCardHeight(), 738);
  // The size-changed event right after creation sees the stored window, too
  // low for the stored layout: the cards give up the height of one row of
  // roles, which ends at the bottom edge.
  const int row = RoleRowHeight(*w.roleList());
  EXPECT_GT(row, 96) << "a role's picture and title";
  EXPECT_EQ(w.cardList()->geometry(), QRect(1, 31, 1101, 682 - 31 - row));
  EXPECT_EQ(w.roleList()->geometry(), QRect(0, 682 - row, 1101, row));
}

TEST_F(MainWindowTest, EverySizeChangeReLaysTheListsFromTheWindowsSize) {
  MakeStoredCards(MakeRole("Alpha"), "a");
  MainWindow& w = Create();
  w.ShowInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  auto expectLaidOut = [&](const std::string& when) {
    const ListLayout expected = Expected(w);
    EXPECT_EQ(w.cardList()->geometry(), QRect(1, 31, expected.cardListWidth, expected.cardListHeight)) << when;
    EXPECT_EQ(w.roleList()->geometry(),
              QRect(0, expected.roleListTop, expected.roleListWidth, expected.roleListHeight))
        << when;
    EXPECT_EQ(w.roleList()->geometry().bottom() + 1, w.height()) << when;
  };
  QTRY_VERIFY(w.isMaximized());
  expectLaidOut("maximised");
  w.showNormal();
  // The form's size, as a window fresh from it has it, is the outer size.
  QTRY_COMPARE(w.frameGeometry().size(), MainWindow().size());
  // Low windows take height from the cards; taller ones give it back.
  for (int h : {600, 682, 900, 1200, 700, 1000}) {
    w.resize(1101, h);
    QTRY_COMPARE(w.height(), h);
    expectLaidOut("resized to " + std::to_string(h));
  }
  EXPECT_EQ(w.cardList()->height(), 738);
  EXPECT_EQ(w.roleList()->geometry().top(), 769) << "the stored layout where the window is tall enough";
}

// The form's 1101 x 682 at (50, 50) is the window's outer rectangle: with
// no frame (offscreen) the client's, under a window manager the frame's,
// the client giving up what the frame takes. Run it under a window manager
// (QT_QPA_PLATFORM=xcb) to see the frame's part.
TEST_F(MainWindowTest, RestoredTheWindowsOuterRectangleIsTheStoredOne) {
  MakeStoredCards(MakeRole("Alpha"), "a");
  MainWindow& w = Create();
  w.ShowInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTRY_VERIFY(w.isMaximized());
  w.showNormal();
  QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().size(), QSize(1101, 682), 5000);
  EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(50, 50));
  const ListLayout expected = Expected(w);
  QTRY_COMPARE(w.cardList()->geometry(), QRect(1, 31, expected.cardListWidth, expected.cardListHeight));
  EXPECT_EQ(w.roleList()->geometry().bottom() + 1, w.height());
}

TEST_F(MainWindowTest, EveryRoleOfALongListGetsItsOwnPictureInListingOrderWhenInView) {
  // More roles than the window shows at first: the later pictures arrive
  // as their rows come into view, each at its own role, and rows far from
  // the view give theirs up.
  constexpr int kRoles = 150;
  const auto nameOf = [](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "R%03d", i);
    return std::string(name);
  };
  for (int i = 0; i < kRoles; ++i) {
    const std::string name = nameOf(i);
    const auto folder = MakeRole(name, i % 7 != 3);
    if (i % 7 != 3) WriteFile(folder / (name + ".jpg"), JpegOf(Qt::red, 10 + i / 2, 30 + i % 2));
  }
  MainWindow& w = Create();
  w.ShowInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  platform::IcoListboxEx* roles = w.roleList();
  ASSERT_EQ(roles->itemCount(), kRoles);
  WaitForReloads();
  int mostHeld = 0;
  for (int i = 0; i < kRoles; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(platform::GetItemTitle_IcoListboxEx(roles, i), Text(nameOf(i)));
    roles->scrollTo(roles->model()->index(i, 0));
    if (i % 7 == 3) continue;
    QTRY_VERIFY_WITH_TIMEOUT(roles->item(i)->picture, 10000);
    ASSERT_TRUE(roles->item(i)->given);
    EXPECT_EQ(roles->item(i)->given->size(), QSize(10 + i / 2, 30 + i % 2)) << "the role's own picture";
    int held = 0;
    for (int k = 0; k < kRoles; ++k) held += roles->item(k)->given ? 1 : 0;
    mostHeld = std::max(mostHeld, held);
  }
  for (int i = 3; i < kRoles; i += 7) EXPECT_FALSE(roles->item(i)->picture) << "no picture file, no picture";
  // Five screenfuls at most (the view and two either side), the 64 of the
  // first showing aside.
  const int inView = roles->viewport()->height() / std::max(1, roles->visualRect(roles->model()->index(0, 0)).height()) + 1;
  const int perRow = std::max(1, roles->viewport()->width() / std::max(1, roles->visualRect(roles->model()->index(0, 0)).width()));
  if (5 * inView * perRow + perRow < kRoles) {
    EXPECT_LE(mostHeld, std::max(64, 5 * (inView + 1) * perRow));
    EXPECT_FALSE(roles->item(0)->given) << "the first row, far from the view, gave its picture up";
  }
}

TEST_F(MainWindowTest, RolesInFolderSearchOrderWithTitlesAndPictures) {
  const std::vector<std::string> roles = {"剑圣", "Bravo", "月之女祭司", "Alpha"};
  for (const auto& role : roles) MakeStoredCards(MakeRole(role, role != "Bravo"), role);
  std::filesystem::create_directories(temp.path() / "Configuration" / ".hidden");
  std::filesystem::create_directories(temp.path() / "Configuration" / "Alpha" / "nested");
  WriteFile(temp.path() / "Configuration" / "plain.jpg", JpegOf(Qt::green, 4, 4));

  // The folder search's order (NTFS order: by upper-cased UTF-16 units),
  // dot-folders left out.
  const std::vector<std::string> expected = {"Alpha", "Bravo", "剑圣", "月之女祭司"};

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
      EXPECT_EQ(item->given->size(), QSize(40, 30));
      EXPECT_EQ(item->picture->size(), QSize(96, 72));  // as drawn: the icon box, aspect kept
    }
  }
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
  EXPECT_EQ(w.roleList()->currentItem(), -1);
  EXPECT_EQ(CurrentRole, Text());
  EXPECT_TRUE(w.windowTitle().isEmpty());
  EXPECT_TRUE(w.frameComponent()->title().isEmpty());
  EXPECT_EQ(w.cardList()->itemCount(), 16);
}

TEST_F(MainWindowTest, SelectingARoleUpdatesBothCaptionsEvenWhenAlreadyCurrent) {
  for (const char* role : {"Alpha", "Bravo"}) MakeStoredCards(MakeRole(role), role);
  MainWindow& w = Create();
  w.ShowInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTRY_VERIFY(w.roleList()->isVisible() && w.roleList()->height() > 0);

  const int other = 1 - w.roleList()->currentItem();
  const Text otherTitle = platform::GetItemTitle_IcoListboxEx(w.roleList(), other);
  const QPoint at = w.roleList()->visualRect(w.roleList()->model()->index(other, 0)).center();
  QTest::mouseClick(w.roleList()->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(CurrentRole, otherTitle);
  EXPECT_EQ(platform::FromQString(w.windowTitle()), otherTitle);
  EXPECT_EQ(platform::FromQString(w.frameComponent()->title()), otherTitle);

  QTRY_VERIFY(!Cards().busy());
  w.setWindowTitle("changed");
  w.frameComponent()->setTitle("changed");
  QTest::mouseClick(w.roleList()->viewport(), Qt::LeftButton, {}, at);  // the same role again
  EXPECT_TRUE(Cards().busy()) << "a full reload starts again";
  EXPECT_EQ(platform::FromQString(w.windowTitle()), otherTitle);
  EXPECT_EQ(platform::FromQString(w.frameComponent()->title()), otherTitle);
}

}  // namespace
}  // namespace cb::apptest
