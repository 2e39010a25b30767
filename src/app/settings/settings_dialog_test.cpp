#include "app/settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <vector>

#include "app/settings/service_address_cases.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"

namespace cb::apptest {
namespace {

// The program started with what it remembers reported back, as start-up
// stores it for the next start.
class SettingsTest : public BrowserTest {
 protected:
  void Start(bool rememberTranslations) {
    browser = std::make_unique<Browser>(Browser::Options{
        .runDirectory = RunDirectoryText(),
        .data = DataBeside(RunDirectoryText()),
        .serviceUrl = Text(TestServiceUrl()),
        .cacheFolder = cache.path().string(),
        .rememberTranslations = rememberTranslations,
        .serviceChosen = [this](const Text& url) { chosenUrls.push_back(platform::ToQString(url)); },
        .rememberTranslationsChosen = [this](bool remember) { chosenRemember.push_back(remember); },
    });
    window = &browser->window();
    CurrentBrowser() = browser.get();
    platform::OpenGuiGate(window);
    browser->RaiseCreationEvents();
  }

  static void Confirm(SettingsDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  }

  testsupport::TempFolder cache{"cb-cache"};
  std::vector<QString> chosenUrls;
  std::vector<bool> chosenRemember;
};

// Confirming a refused address keeps the dialog open with the reason; a
// usable one is used and remembered without the spaces typed around it.
TEST_F(SettingsTest, AnAddressIsTakenAsTheRequestReadsItAndWithoutSpaces) {
  Start(false);
  for (const ServiceAddressCase& c : ServiceAddressCases()) {
    SCOPED_TRACE(c.typed.toStdString());
    const Text before = Cards().serviceUrl();
    chosenUrls.clear();
    WithSettings([&](SettingsDialog& dialog) {
      dialog.findChild<QLineEdit*>(QStringLiteral("serviceUrlField"))->setText(c.typed);
      Confirm(dialog);
      if (c.used) {
        EXPECT_FALSE(dialog.isVisible());
        return;
      }
      EXPECT_TRUE(dialog.isVisible());
      const QString said = dialog.findChild<QLabel*>(QStringLiteral("settingsStatus"))->text();
      EXPECT_TRUE(said.startsWith(c.refusedWith)) << said.toStdString();
      dialog.reject();
    });
    if (c.used) {
      EXPECT_EQ(Cards().serviceUrl(), platform::FromQString(*c.used));
      EXPECT_EQ(chosenUrls, std::vector<QString>{*c.used});
    } else {
      EXPECT_EQ(Cards().serviceUrl(), before);
      EXPECT_TRUE(chosenUrls.empty());
    }
  }
}

// Turning remembering on (and off again) takes effect at once, as the next
// opening of the settings shows, and is reported for the next start.
TEST_F(SettingsTest, RememberingTranslationsTakesEffectAndIsRemembered) {
  Start(false);
  for (const bool remember : {true, false}) {
    SCOPED_TRACE(remember);
    chosenRemember.clear();
    WithSettings([&](SettingsDialog& dialog) {
      auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("rememberBox"));
      EXPECT_EQ(box->isChecked(), !remember);
      box->setChecked(remember);
      Confirm(dialog);
    });
    EXPECT_EQ(chosenRemember, std::vector<bool>{remember});
    WithSettings([&](SettingsDialog& dialog) {
      EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("rememberBox"))->isChecked(), remember);
      dialog.reject();
    });
  }
}

}  // namespace
}  // namespace cb::apptest
