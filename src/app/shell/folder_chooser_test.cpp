/*
 * Tests the folder chooser on folders named in raw 936 bytes, reached through the window's
 * open-data action. WithChooser queues the test's steps on a zero timer before triggering the
 * action, so they run inside the chooser's modal loop, and the steps close the dialog. One test
 * enters the 936-named folder, goes up, chooses that folder by selection and checks that its role
 * loaded. The other test cancels and checks that the earlier role stays.
 */
#include "app/shell/folder_chooser.h"

#include <sys/stat.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "testing/browser_test_support.h"

namespace cb::apptest {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Folders as a data set copied from Windows leaves them: names in raw 936
// bytes, made with POSIX calls.
class FolderChooserTest : public BrowserTest {
 protected:
  static void MakeFolder(const std::string& nativePath) { ASSERT_EQ(::mkdir(nativePath.c_str(), 0755), 0) << nativePath; }

  // temp/数据/Configuration/张飞, 数据 and 张飞 in 936 bytes; 张飞 has its
  // sixteen cards.
  std::string MakeWindowsData() {
    const std::string data = temp.path().string() + "/\xCA\xFD\xBE\xDD";
    MakeFolder(data);
    MakeFolder(data + "/Configuration");
    const std::string role = data + "/Configuration/\xD5\xC5\xB7\xC9";
    MakeFolder(role);
    MakeStoredCards(std::filesystem::path(role), "卡");
    return data;
  }

  // Runs Ctrl+O's chooser and hands it to `use`, which closes it.
  void WithChooser(const std::function<void(FolderChooser&)>& use) {
    bool seen = false;
    QTimer::singleShot(0, window, [this, use, &seen] {
      auto* chooser = window->findChild<FolderChooser*>(QStringLiteral("folderChooser"));
      ASSERT_TRUE(chooser);
      seen = true;
      use(*chooser);
    });
    window->findChild<QAction*>(QStringLiteral("openDataAction"))->trigger();
    // The flag is true only if the queued steps found a chooser while the action ran.
    EXPECT_TRUE(seen);
  }

  static QStringList Listed(FolderChooser& chooser) {
    QStringList names;
    auto* list = chooser.findChild<QListWidget*>(QStringLiteral("folderList"));
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text());
    return names;
  }
};

TEST_F(FolderChooserTest, ListsAndOpensFoldersNamedIn936) {
  MakeStoredCards(MakeRole("关羽"), "卡");
  MakeWindowsData();
  Create();
  WaitForReloads();
  WithChooser([&](FolderChooser& chooser) {
    chooser.Enter(RunDirectoryText());
    // The list shows the 936 name converted, so it matches the UTF-8 text.
    EXPECT_TRUE(Listed(chooser).contains(Q("数据"))) << Listed(chooser).join(',').toStdString();
    // Into 数据 by a double-click, then up again and 数据 chosen by selection.
    auto* list = chooser.findChild<QListWidget*>(QStringLiteral("folderList"));
    QListWidgetItem* data = list->findItems(Q("数据"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(data);
    // A double-click on a row emits itemActivated, which enters that folder.
    emit list->itemActivated(data);
    EXPECT_EQ(Listed(chooser), QStringList{Q("Configuration")});
    chooser.findChild<QPushButton*>(QStringLiteral("folderUp"))->click();
    data = list->findItems(Q("数据"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(data);
    // Making the row current also selects it, and chosen needs both.
    list->setCurrentItem(data);
    chooser.accept();
  });
  WaitForReloads();
  // Only the role inside the chosen folder is listed, so the data set has switched to it.
  ASSERT_EQ(window->roleList()->itemCount(), 1);
  EXPECT_EQ(platform::GetItemTitle_IcoListboxEx(window->roleList(), 0), LocalText("张飞"));
  EXPECT_EQ(window->windowTitle(), Q("张飞"));
  EXPECT_EQ(Element(0, kDescriptionElement), Q("抽牌1"));
}

TEST_F(FolderChooserTest, CancellingOpensNothing) {
  MakeStoredCards(MakeRole("关羽"), "卡");
  Create();
  WaitForReloads();
  WithChooser([](FolderChooser& chooser) {
    chooser.Enter(Text("/"));
    chooser.reject();
  });
  // The role from the run directory's data is still shown.
  EXPECT_EQ(window->windowTitle(), Q("关羽"));
}

}  // namespace
}  // namespace cb::apptest
