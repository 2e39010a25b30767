// A temporary run directory with roles and cards, and a real main window over it.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include "testing/qt_try.h"
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/browser.h"
#include "app/cards/card_panel.h"
#include "app/settings/settings_dialog.h"
#include "app/shell/browser_state.h"
#include "app/shell/main_window.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/gui_gate.h"
#include "testing/qt_test_support.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb::apptest {

inline std::string Utf8(const Text& text) { return platform::Cp936ToUtf8(text.view()); }

inline std::string JpegOf(QColor colour, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return platform::testing_support::JpegBytes(image);
}

class BrowserTest : public testing::Test {
 public:
  // Where the browsers of this test program ask for translations: a closed
  // loopback port until a test points them at its service.
  static std::string& TestServiceUrl() {
    static std::string url = "https://127.0.0.1:9/none";
    return url;
  }
  static Browser*& CurrentBrowser() {
    static Browser* current = nullptr;
    return current;
  }
  // Points this program's browsers, the current one included, at the URL.
  static void PointAt(const std::string& url) {
    TestServiceUrl() = url;
    if (Browser* current = CurrentBrowser()) current->UseService(Text(url));
  }

 protected:
  // Role folder under Configuration (UTF-8 name), optionally with its picture.
  std::filesystem::path MakeRole(const std::string& name, bool withPicture = true) {
    const auto folder = temp.path() / "Configuration" / std::filesystem::u8path(name);
    std::filesystem::create_directories(folder);
    if (withPicture) WriteFile(folder / std::filesystem::u8path(name + ".jpg"), JpegOf(Qt::red, 40, 30));
    return folder;
  }

  // Card n of a role: picture, name (936) and description (936 bytes as given).
  void MakeCard(const std::filesystem::path& role, int n, const std::string& nameUtf8,
                const std::string& description936) {
    const std::string base = "卡牌" + std::to_string(n);
    WriteFile(role / std::filesystem::u8path(base + ".jpg"), JpegOf(Qt::blue, 190, 140));
    WriteFile(role / std::filesystem::u8path(base + ".card_name"), LocalText(nameUtf8).bytes());
    WriteFile(role / std::filesystem::u8path(base + ".card_description"), description936);
  }

  // Sixteen cards whose descriptions all carry their translation.
  void MakeStoredCards(const std::filesystem::path& role, const std::string& prefix) {
    for (int n = 1; n <= 16; ++n)
      MakeCard(role, n, prefix + std::to_string(n),
               "Draw a card.#FUGE#" + LocalText("抽牌" + std::to_string(n)).bytes());
  }

  static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  Text RunDirectoryText() const { return LocalText(temp.path().string()); }

  // The browser over the temporary run directory, its window built from its
  // form and its creation events raised, hidden; `beforeEvents` sees the
  // window before its creation events.
  MainWindow& Create(const std::function<void(MainWindow&)>& beforeEvents = {}) {
    browser = std::make_unique<Browser>(Browser::Options{
        .runDirectory = RunDirectoryText(),
        .data = DataBeside(RunDirectoryText()),
        .serviceUrl = Text(TestServiceUrl()),
    });
    window = &browser->window();
    CurrentBrowser() = browser.get();
    platform::OpenGuiGate(window);
    if (beforeEvents) beforeEvents(*window);
    browser->RaiseCreationEvents();
    return *window;
  }

  // Created as above, then shown as the program shows it and exposed.
  MainWindow& CreateShown() {
    MainWindow& w = Create();
    w.ShowInPlacement();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w;
  }

  // The text that element `element` of card item `item` shows; "<none>"
  // when the item or the element is not there.
  QString Element(int item, int element) const {
    const platform::IconItem* it = window->cardList()->item(item);
    if (!it || it->elements.size() <= static_cast<std::size_t>(element)) return "<none>";
    return it->elements[static_cast<std::size_t>(element)].text;
  }

  // The row of the role titled `name` (UTF-8) in the role list.
  int RoleIndex(const std::string& name) const {
    for (int i = 0; i < window->roleList()->itemCount(); ++i)
      if (platform::GetItemTitle_IcoListboxEx(window->roleList(), i) == LocalText(name)) return i;
    ADD_FAILURE() << "no role " << name;
    return 0;
  }

  // The user's click on a role.
  void ClickRole(int index) {
    platform::IcoListboxEx* roles = window->roleList();
    const QPoint at = roles->visualRect(roles->model()->index(index, 0)).center();
    QTest::mouseClick(roles->viewport(), Qt::LeftButton, {}, at);
  }
  void ClickRole(const std::string& name) { ClickRole(RoleIndex(name)); }

  // The window's card panel.
  CardPanel& Cards() const { return *window->findChild<CardPanel*>(QStringLiteral("cardPanel")); }

  // The hint over the card area when there are no roles (null: never shown).
  QLabel* EmptyHint() const { return window->findChild<QLabel*>(QStringLiteral("emptyHint")); }

  // Opens the settings as Ctrl+, does and hands the dialog to `use`, which
  // closes it (accept or reject).
  void WithSettings(const std::function<void(SettingsDialog&)>& use) {
    QTimer::singleShot(0, window, [this, use] {
      auto* dialog = window->findChild<SettingsDialog*>(QStringLiteral("settingsDialog"));
      ASSERT_TRUE(dialog);
      use(*dialog);
    });
    window->findChild<QAction*>(QStringLiteral("settingsAction"))->trigger();
  }

  // Until the card panel's runs have shown every card and every translation.
  void WaitForReloads() {
    if (browser && window) QTRY_VERIFY_WITH_TIMEOUT(!Cards().busy(), 60000);
  }

  // The program's closing order: the gate closed, the background work
  // stopped, then the window goes.
  void CloseBrowser() {
    platform::CloseGuiGate();
    CurrentBrowser() = nullptr;
    window = nullptr;
    browser.reset();
    ReleaseAtExit();
  }

  // The data beside the temporary run directory.
  DataPaths Data() const { return DataBeside(RunDirectoryText()); }

  void TearDown() override {
    WaitForReloads();
    CloseBrowser();
  }

  testsupport::TempFolder temp;
  std::unique_ptr<Browser> browser;
  MainWindow* window = nullptr;
};

}  // namespace cb::apptest
