// The browser opened to other data and another service from its window.
#include "app/browser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "app/shell/browser_state.h"
#include "app/settings/settings_dialog.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/translation_service.h"

namespace cb::apptest {
namespace {

namespace fs = std::filesystem;

// Adds to BrowserTest a second data folder, so tests can open it in place of the first one and
// compare what the window shows before and after.
class BrowserOpensTest : public BrowserTest {
 protected:
  // A second data folder beside the run directory: one role, "Other", whose
  // cards all carry their translation except card 2.
  fs::path MakeOtherData() {
    const fs::path data = temp.path() / "other";
    const fs::path role = data / "Configuration" / "Other";
    fs::create_directories(role);
    // Writes sixteen cards, each with a picture, a name file and a description file; every
    // description except card 2's carries text after the "#FUGE#" marker, so card 2 is the only
    // one left to ask the service about.
    for (int n = 1; n <= 16; ++n) {
      const std::string base = "卡牌" + std::to_string(n);
      WriteFile(role / fs::u8path(base + ".jpg"), JpegOf(Qt::green, 190, 140));
      WriteFile(role / fs::u8path(base + ".card_name"), "Other" + std::to_string(n));
      WriteFile(role / fs::u8path(base + ".card_description"),
                n == 2 ? std::string("Other pending 2") : "Done.#FUGE#" + LocalText("完成").bytes());
    }
    return data;
  }
};

// Alpha's sixteen untranslated cards queue requests to a service that holds its answers; switching
// folders while the first is held must drop the other fifteen and ask only for Other's card 2.
TEST_F(BrowserOpensTest, AnotherFolderSupersedesTheFirstsPendingTranslations) {
  const auto alpha = MakeRole("Alpha");
  for (int n = 1; n <= 16; ++n) MakeCard(alpha, n, "Alpha" + std::to_string(n), "Alpha pending " + std::to_string(n));
  const fs::path other = MakeOtherData();
  TranslationService service(TranslationService::Answers::WhenReleased);
  Create();
  // Exactly one request has arrived and is held, so the switch below happens with Alpha's work
  // still in flight.
  QTRY_COMPARE(service.Count(), 1u);  // the first of sixteen, held

  // The role, caption and role list change at once, before any held answer is released.
  browser->OpenData(*DataOfFolder(LocalText(other.string()), RunDirectoryText()));
  EXPECT_EQ(CurrentRole, Text("Other"));
  EXPECT_EQ(window->windowTitle(), "Other");
  EXPECT_EQ(window->roleList()->itemCount(), 1);
  // Lets the held answers go so both folders' runs can finish before the requests are compared.
  service.Release(100);
  WaitForReloads();
  EXPECT_EQ(service.Texts(), (std::vector<std::string>{"Alpha pending 1", "Other pending 2"}))
      << "nothing more asked for the first folder after the switch";
  // Card 1 shows Other's name and the translation already stored in its file, while card 2's
  // description no longer shows its untranslated text.
  EXPECT_EQ(Element(0, 2), "Other1");
  EXPECT_EQ(Element(0, 3), QString::fromUtf8("完成"));
  EXPECT_NE(Element(1, 3), "Other pending 2") << "the second folder's card is translated";
  EXPECT_FALSE(EmptyHint() && EmptyHint()->isVisible());
}

// A run directory with no roles still lists sixteen empty cards, leaves the captions empty and
// shows a hint naming the configuration folder read and Ctrl+O; opening a folder with roles hides
// it.
TEST_F(BrowserOpensTest, WithoutRolesTheCardAreaSaysWhichFolderWasReadAndHowToOpenAnother) {
  Create();
  ASSERT_TRUE(EmptyHint());
  // isVisible holds only for a shown window, so the window is placed and exposed first.
  window->ShowInPlacement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_TRUE(EmptyHint()->isVisible());
  const QString hint = EmptyHint()->text();
  EXPECT_TRUE(hint.contains(platform::ToQString(Data().configuration))) << hint.toStdString();
  EXPECT_TRUE(hint.contains("Ctrl+O"));
  EXPECT_EQ(window->windowTitle(), "") << "the captions stay as they are";
  EXPECT_EQ(window->cardList()->itemCount(), 16);

  const fs::path other = MakeOtherData();
  browser->OpenData(*DataOfFolder(LocalText(other.string()), RunDirectoryText()));
  EXPECT_FALSE(EmptyHint()->isVisible());
}

TEST_F(BrowserOpensTest, TheSettingsCheckSaysWhetherATranslationCameBack) {
  Create();
  TranslationService service(TranslationService::Answers::AtOnce);
  struct Case {
    std::string url;
    const char* starts;
  };
  const std::vector<Case> cases = {
      {service.Url(), "收到译文"},
      {"https://127.0.0.1:9/none", "没有收到译文"},
      {"ftp://127.0.0.1/x", "翻译服务地址必须以"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Each case builds its own BackgroundWork and dialog inside the loop, and both are destroyed
    // when the case ends.
    BackgroundWork work;
    SettingsDialog dialog(*window, work, Text(c.url));
    bool checked = false;
    QObject::connect(&dialog, &SettingsDialog::checked, [&] { checked = true; });
    dialog.findChild<QPushButton*>(QStringLiteral("checkButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(checked, 30000);
    const QString said = dialog.findChild<QLabel*>(QStringLiteral("settingsStatus"))->text();
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.starts))) << said.toStdString();
  }
}

}  // namespace
}  // namespace cb::apptest
