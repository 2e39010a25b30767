#include "app/watching/data_watch.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/subfolders.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/child_process.h"
#include "testing/translation_service.h"

namespace cb::apptest {
namespace {

namespace fs = std::filesystem;

constexpr int kWait = 10000;

class DataWatchTest : public BrowserTest {
 protected:
  fs::path Configuration() const { return temp.path() / "Configuration"; }
  fs::path Role(const std::string& name) const { return Configuration() / fs::u8path(name); }

  // Writes through a new file renamed over the old, as editors save.
  static void Replace(const fs::path& file, const std::string& bytes) {
    const fs::path fresh = file.parent_path() / (file.filename().string() + ".new");
    WriteFile(fresh, bytes);
    fs::rename(fresh, file);
  }
  static fs::path CardFile(const fs::path& role, int n, const std::string& ending) {
    return role / fs::u8path("卡牌" + std::to_string(n) + ending);
  }

  DataWatch& Watch() const { return *window->findChild<DataWatch*>(QStringLiteral("dataWatch")); }

  // The role titles as the list shows them, and as the folder search lists them.
  std::vector<std::string> Shown() const {
    std::vector<std::string> titles;
    for (int i = 0; i < window->roleList()->itemCount(); ++i)
      titles.push_back(Utf8(platform::GetItemTitle_IcoListboxEx(window->roleList(), i)));
    return titles;
  }
  std::vector<std::string> Listed() const {
    TextList folders;
    ListSubfolders(LocalText(Configuration().string()), folders);
    std::vector<std::string> titles;
    for (const Text& title : folders.items()) titles.push_back(Utf8(title));
    return titles;
  }
  std::string CurrentTitle() const {
    return Utf8(platform::GetItemTitle_IcoListboxEx(window->roleList(), window->roleList()->currentItem()));
  }

  // Three roles of stored translations, "甲" shown, each card named by role and number.
  void MakeRoles() {
    for (const std::string name : {"甲", "乙", "丙"}) MakeStoredCards(MakeRole(name), name);
  }

  void WaitQuiet() {
    QTRY_VERIFY_WITH_TIMEOUT(!Watch().busy() && !Cards().busy(), kWait);
  }
};

struct OutsideChange {
  const char* what;
  std::function<void()> change;
  // Checked once the window settles; it may wait for what shows.
  std::function<void()> shows;
};

TEST_F(DataWatchTest, OutsideChangesShowWithoutRestarting) {
  const fs::path config = Configuration();
  TranslationService service(TranslationService::Answers::AtOnce);
  MakeRoles();
  CreateShown();
  WaitQuiet();
  // The role shown first (the first the folder search gives) and another.
  const std::string shown = CurrentTitle();
  std::vector<std::string> others;
  for (const std::string name : {"甲", "乙", "丙"})
    if (name != shown) others.push_back(name);
  const std::string other = others[0], third = others[1];
  const std::vector<OutsideChange> changes = {
      {"role added", [&] { MakeStoredCards(MakeRole("丁"), "丁"); },
       [&] {
         QTRY_VERIFY_WITH_TIMEOUT(Shown().size() == 4, kWait);
         EXPECT_EQ(Shown(), Listed());
         EXPECT_EQ(CurrentTitle(), shown);
       }},
      {"role removed", [&] { fs::remove_all(Role(other)); },
       [&] {
         QTRY_VERIFY_WITH_TIMEOUT(Shown().size() == 3, kWait);
         EXPECT_EQ(Shown(), Listed());
         EXPECT_EQ(CurrentTitle(), shown);
       }},
      {"role renamed", [&] { fs::rename(Role(third), Role("戊")); },
       [&] {
         QTRY_VERIFY_WITH_TIMEOUT(Shown() == Listed(), kWait);
         EXPECT_EQ(CurrentTitle(), shown);
       }},
      {"card name replaced",
       [&] { Replace(CardFile(Role(shown), 3, ".card_name"), LocalText("新名字").bytes()); },
       [&] {
         QTRY_COMPARE_WITH_TIMEOUT(Element(2, kNameElement), QStringLiteral("新名字"), kWait);
         EXPECT_EQ(Element(3, kNameElement), QString::fromStdString(shown + "4"));
       }},
      {"card description replaced",
       [&] {
         Replace(CardFile(Role(shown), 5, ".card_description"), "Heal.#FUGE#" + LocalText("治疗").bytes());
       },
       [&] {
         QTRY_COMPARE_WITH_TIMEOUT(Element(4, kDescriptionElement), QStringLiteral("治疗"), kWait);
       }},
      {"card written in place",
       [&] {
         WriteFile(CardFile(Role(shown), 6, ".card_name"), LocalText("就地").bytes());
       },
       [&] { QTRY_COMPARE_WITH_TIMEOUT(Element(5, kNameElement), QStringLiteral("就地"), kWait); }},
      {"card removed",
       [&] {
         for (const char* ending : {".jpg", ".card_name", ".card_description"})
           fs::remove(CardFile(Role(shown), 7, ending));
       },
       [&] {
         QTRY_COMPARE_WITH_TIMEOUT(Element(6, kNameElement), QString(), kWait);
         EXPECT_EQ(Element(7, kNameElement), QString::fromStdString(shown + "8"));
       }},
      {"card added back",
       [&] {
         MakeCard(Role(shown), 7, "回来", "Back.#FUGE#" + LocalText("回").bytes());
       },
       [&] { QTRY_COMPARE_WITH_TIMEOUT(Element(6, kNameElement), QStringLiteral("回来"), kWait); }},
      {"picture replaced",
       [&] { Replace(CardFile(Role(shown), 1, ".jpg"), JpegOf(Qt::green, 190, 140)); },
       [&] {
         QTRY_VERIFY_WITH_TIMEOUT(
             [&] {
               const platform::IconItem* item = window->cardList()->item(0);
               const platform::Picture& picture = item->elements[kCardPictureElement].picture;
               if (!picture) return false;
               const QImage& image = *picture;
               return !image.isNull() && qGreen(image.pixel(image.width() / 2, image.height() / 2)) > 200;
             }(),
             kWait);
       }},
      {"a thousand files at once",
       [&] {
         for (int k = 0; k < 1000; ++k) WriteFile(Role(shown) / ("burst" + std::to_string(k)), "x");
         Replace(CardFile(Role(shown), 9, ".card_name"), LocalText("最后").bytes());
       },
       [&] { QTRY_COMPARE_WITH_TIMEOUT(Element(8, kNameElement), QStringLiteral("最后"), kWait); }},
      {"role emptied",
       [&] {
         for (const auto& entry : fs::directory_iterator(Role(shown))) fs::remove(entry.path());
       },
       [&] {
         QTRY_COMPARE_WITH_TIMEOUT(Element(0, kNameElement), QString(), kWait);
         QTRY_COMPARE_WITH_TIMEOUT(Element(15, kNameElement), QString(), kWait);
         EXPECT_EQ(CurrentTitle(), shown);
       }},
      {"role shown removed",
       [&] { fs::remove_all(Role(shown)); },
       [&] {
         QTRY_VERIFY_WITH_TIMEOUT(CurrentTitle() != shown && !CurrentTitle().empty(), kWait);
         EXPECT_EQ(Shown(), Listed());
         // The cards of the role chosen instead (each named after the role it was made in).
         QTRY_VERIFY_WITH_TIMEOUT(Element(0, kNameElement).endsWith(u'1') && !Element(0, kNameElement).startsWith(QString::fromStdString(shown)), kWait);
       }},
      {"data folder deleted",
       [&] { fs::rename(config, config.parent_path() / "moved-away"); },
       [&] {
         QTRY_VERIFY_WITH_TIMEOUT(EmptyHint() && EmptyHint()->isVisible(), kWait);
         EXPECT_TRUE(EmptyHint()->text().contains(QStringLiteral("不见了")));
         EXPECT_TRUE(EmptyHint()->text().contains(QString::fromStdString(Configuration().string())));
         EXPECT_EQ(window->roleList()->itemCount(), 0);
       }},
      {"data folder restored",
       [&] { fs::rename(config.parent_path() / "moved-away", config); },
       [&] {
         QTRY_VERIFY_WITH_TIMEOUT(window->roleList()->itemCount() > 0, kWait);
         EXPECT_EQ(Shown(), Listed());
         EXPECT_FALSE(EmptyHint()->isVisible());
         QTRY_VERIFY_WITH_TIMEOUT(!CurrentTitle().empty(), kWait);
       }},
  };
  for (const OutsideChange& change : changes) {
    SCOPED_TRACE(change.what);
    change.change();
    change.shows();
    WaitQuiet();
  }
  // Every description carried its translation: only the empty ones of
  // cards whose files went were asked, as any empty description is.
  for (const std::string& text : service.Texts()) EXPECT_EQ(text, "");
}

// An untranslated description: rewritten with the same text nothing is asked
// again; with another text that text alone is asked, and its translation shows.
TEST_F(DataWatchTest, ChangedDescriptionIsAskedOnceUnchangedNever) {
  TranslationService service(TranslationService::Answers::AtOnce);
  const fs::path role = MakeRole("甲");
  MakeStoredCards(role, "甲");
  MakeCard(role, 2, "二", "Draw a card.");
  CreateShown();
  WaitQuiet();
  QTRY_VERIFY_WITH_TIMEOUT(service.Count() == 1u, kWait);
  const QString translated = Element(1, kDescriptionElement);

  QSignalSpy looked(&Watch(), &DataWatch::looked);
  Replace(CardFile(role, 2, ".card_description"), "Draw a card.");
  QTRY_VERIFY_WITH_TIMEOUT(looked.count() > 0, kWait);
  WaitQuiet();
  EXPECT_EQ(service.Count(), 1u);
  EXPECT_EQ(Element(1, kDescriptionElement), translated);

  Replace(CardFile(role, 2, ".card_description"), "Discard a card.");
  QTRY_VERIFY_WITH_TIMEOUT(service.Count() == 2u, kWait);
  WaitQuiet();
  EXPECT_EQ(service.Texts().back(), "Discard a card.");
  EXPECT_NE(Element(1, kDescriptionElement), translated);
  EXPECT_NE(Element(1, kDescriptionElement), QStringLiteral("Discard a card."));
}

// The program's own write, announced, does not come back as a change.
TEST_F(DataWatchTest, OwnWritesAreNotOutsideChanges) {
  const fs::path role = MakeRole("甲");
  MakeStoredCards(role, "甲");
  CreateShown();
  WaitQuiet();
  QSignalSpy changed(&Watch(), &DataWatch::cardsChanged);
  QSignalSpy looked(&Watch(), &DataWatch::looked);
  const std::string bytes = "Draw.#FUGE#" + LocalText("抽").bytes();
  Watch().ExpectOwnWrite(LocalText(CardFile(role, 4, ".card_description").string()), Bytes(bytes));
  Replace(CardFile(role, 4, ".card_description"), bytes);
  QTRY_VERIFY_WITH_TIMEOUT(looked.count() > 0, kWait);
  WaitQuiet();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(Element(3, kDescriptionElement), QStringLiteral("抽牌4"));
  // The same write again, unannounced, is a change from outside.
  Replace(CardFile(role, 4, ".card_description"), "Other.#FUGE#" + LocalText("别").bytes());
  QTRY_COMPARE_WITH_TIMEOUT(Element(3, kDescriptionElement), QStringLiteral("别"), kWait);
}

// Watching off: the list stays as it was read until F5 ("刷新").
TEST_F(DataWatchTest, OffShowsChangesOnlyOnRefresh) {
  MakeRoles();
  Create();
  WaitQuiet();
  Watch().setEnabled(false);
  MakeRole("丁");
  QTest::qWait(2 * static_cast<int>(kLongestWait.count()));
  EXPECT_EQ(window->roleList()->itemCount(), 3);
  window->findChild<QAction*>(QStringLiteral("refreshAction"))->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(window->roleList()->itemCount(), 4, kWait);
  EXPECT_EQ(Shown(), Listed());
}

struct RolePictureCase {
  const char* what;
  bool shownRole;
  enum { Nothing, Refresh, ComeBack } then;  // what the user does after the change
};

// A role's own picture replaced: its icon follows, for the role shown at
// once, for another in view on F5, without reading every role.
TEST_F(DataWatchTest, ReplacedRolePictureShowsInTheList) {
  const std::vector<RolePictureCase> cases = {
      {"role shown", true, RolePictureCase::Nothing},
      {"another role, F5", false, RolePictureCase::Refresh},
      {"another role, back to the window", false, RolePictureCase::ComeBack},
  };
  MakeRoles();
  CreateShown();
  WaitQuiet();
  const auto green = [&](int row) {
    const platform::IconItem* item = window->roleList()->item(row);
    if (!item || !item->picture) return false;
    const QImage& image = *item->picture;
    return !image.isNull() && qGreen(image.pixel(image.width() / 2, image.height() / 2)) > 200 &&
           qRed(image.pixel(image.width() / 2, image.height() / 2)) < 100;
  };
  for (const RolePictureCase& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string title = test.shownRole ? CurrentTitle() : Shown()[static_cast<std::size_t>(test.then)];
    const int row = RoleIndex(title);
    ASSERT_FALSE(green(row));
    Replace(Role(title) / fs::u8path(title + ".jpg"), JpegOf(Qt::green, 40, 30));
    if (test.then == RolePictureCase::Refresh) window->findChild<QAction*>(QStringLiteral("refreshAction"))->trigger();
    if (test.then == RolePictureCase::ComeBack) {
      QWidget elsewhere;
      elsewhere.show();
      elsewhere.activateWindow();
      QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &elsewhere, kWait);
      window->activateWindow();
    }
    QTRY_VERIFY_WITH_TIMEOUT(green(row), kWait);
    WaitQuiet();
  }
}

// The system's limit on inotify watches for this process's user; inside a
// user namespace of its own, the one set there.
long WatchLimit() {
  long limit = -1;
  std::ifstream("/proc/sys/user/max_inotify_watches") >> limit;
  return limit;
}

// Two watches: the folder above the data and Configuration; the shown
// role's folder and card files are refused.
constexpr long kReachedLimit = 2;
constexpr char kNotWatching[] = "无法监视数据文件夹的变化：按 F5 刷新";

// Run by WatchLimitReached in a user namespace whose watch limit it set:
// the system refuses the shown role's watches as at its real limit.
TEST_F(DataWatchTest, AtTheWatchLimitLooksOnRefreshAndFocus) {
  if (WatchLimit() != kReachedLimit) GTEST_SKIP() << "run by WatchLimitReached under a watch limit of its own";
  MakeRoles();
  CreateShown();
  WaitQuiet();
  const fs::path role = Role(CurrentTitle());
  EXPECT_FALSE(Watch().systemWatches());
  EXPECT_EQ(window->frameComponent()->statusText(), QString::fromUtf8(kNotWatching));
  QSignalSpy said(&Watch(), &DataWatch::cannotWatch);

  Replace(CardFile(role, 4, ".card_description"), "F5.#FUGE#" + LocalText("刷新后").bytes());
  QTest::qWait(2 * static_cast<int>(kLongestWait.count()));
  EXPECT_EQ(Element(3, kDescriptionElement), QStringLiteral("抽牌4"));
  QTest::keyClick(window, Qt::Key_F5);
  QTRY_COMPARE_WITH_TIMEOUT(Element(3, kDescriptionElement), QStringLiteral("刷新后"), kWait);
  WaitQuiet();

  // The user goes to another window and comes back.
  Replace(CardFile(role, 5, ".card_description"), "Back.#FUGE#" + LocalText("回来后").bytes());
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &elsewhere, kWait);
  QTest::qWait(2 * static_cast<int>(kLongestWait.count()));
  EXPECT_EQ(Element(4, kDescriptionElement), QStringLiteral("抽牌5"));
  window->activateWindow();
  QTRY_COMPARE_WITH_TIMEOUT(Element(4, kDescriptionElement), QStringLiteral("回来后"), kWait);
  WaitQuiet();

  // Said once: other roles and looks say nothing more, and the words stay.
  ClickRole(Shown().back());
  WaitQuiet();
  ClickRole(0);
  WaitQuiet();
  EXPECT_EQ(said.count(), 0);
  EXPECT_EQ(window->frameComponent()->statusText(), QString::fromUtf8(kNotWatching));
}

// The watch limit reached for real: this test program runs the case above
// again in a user namespace of its own (as root or not), whose limit on
// inotify watches it lowers first.
TEST(DataWatchLimitTest, WatchLimitReached) {
  testsupport::TempFolder outputs;
  const fs::path out = outputs.path() / "stdout", err = outputs.path() / "stderr";
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const auto run = [&](const std::vector<std::string>& arguments) {
    testsupport::ChildProcess child("/usr/bin/unshare", testsupport::EnvironmentWith({}), outputs.path(), out, err,
                                    arguments);
    const auto exit = child.Wait(std::chrono::seconds(120));
    return exit ? *exit : child.Kill();
  };
  if (!run({"-Ur", "true"}).Clean()) GTEST_SKIP() << "no user namespaces here: " << testsupport::ReadFileBytes(err);
  // 77: the namespace is there but its limit cannot be set (a read-only
  // /proc/sys, as in some containers).
  const std::string script = "echo " + std::to_string(kReachedLimit) +
                             " > /proc/sys/user/max_inotify_watches || exit 77; exec \"$0\" "
                             "--gtest_filter=DataWatchTest.AtTheWatchLimitLooksOnRefreshAndFocus";
  const testsupport::ChildExit exit = run({"-Ur", "sh", "-c", script, self.string()});
  if (exit.exited && exit.status == 77)
    GTEST_SKIP() << "the watch limit cannot be set here: " << testsupport::ReadFileBytes(err);
  const std::string output = testsupport::ReadFileBytes(out);
  EXPECT_TRUE(exit.Clean()) << exit.Describe() << "\n" << output << testsupport::ReadFileBytes(err);
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

struct EncodingCase {
  const char* what;
  std::string nameBytes;
  QString shown;
  QString note;
};

// Names written by different editors, read through the window.
TEST_F(DataWatchTest, CardTextsReadInTheirEditorsEncoding) {
  const std::vector<EncodingCase> cases = {
      // 936 bytes of "毛驴" happen to be valid UTF-8 of rare characters.
      {"936 that is UTF-8 by chance", LocalText("毛驴").bytes(), QStringLiteral("毛驴"), QStringLiteral("编码：GBK")},
      {"UTF-8", "\xE6\xAF\x9B\xE9\xA9\xB4", QStringLiteral("毛驴"), QStringLiteral("编码：名称 UTF-8，描述 GBK")},
      {"UTF-8 with its mark", "\xEF\xBB\xBF\xE6\xAF\x9B\xE9\xA9\xB4", QStringLiteral("毛驴"),
       QStringLiteral("编码：名称 UTF-8（BOM），描述 GBK")},
      {"broken UTF-8 stays 936", "\xE6\xAF\x9B\xE9", QString(), QStringLiteral("编码：GBK")},
  };
  const fs::path role = MakeRole("甲");
  MakeStoredCards(role, "甲");
  for (std::size_t k = 0; k < cases.size(); ++k)
    WriteFile(CardFile(role, static_cast<int>(k) + 1, ".card_name"), cases[k].nameBytes);
  CreateShown();
  WaitQuiet();
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].what);
    const int row = static_cast<int>(k);
    if (!cases[k].shown.isEmpty()) {
      EXPECT_EQ(Element(row, kNameElement), cases[k].shown);
    }
    window->cardList()->setCurrentItem(row);
    window->findChild<QAction*>(QStringLiteral("viewCardAction"))->trigger();
    auto* note = window->findChild<QLabel*>(QStringLiteral("encodingNote"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), cases[k].note);
  }
}

}  // namespace
}  // namespace cb::apptest
