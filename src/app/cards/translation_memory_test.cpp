#include "app/cards/translation_memory.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/settings/settings_dialog.h"
#include "files/disk_store.h"
#include "files/store_keys.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/translation_service.h"
#include "text/local.h"

namespace cb::apptest {
namespace {

// A role whose pending cards ask the service: two cards with one text, one
// other text, and one the service fails for.
class RememberedTranslationsTest : public BrowserTest {
 protected:
  void SetUp() override {
    const auto role = MakeRole("Alpha");
    MakeStoredCards(role, "Alpha");
    for (const auto& [n, text] : kPending) MakeCard(role, n, "Alpha" + std::to_string(n), text);
    service.FailFor("Broken text.");
  }

  // The program started over the data with the cache folder, remembering
  // translations or not; its start-up cards and translations settled.
  void Start(bool remember) {
    browser = std::make_unique<Browser>(Browser::Options{
        .runDirectory = RunDirectoryText(),
        .data = DataBeside(RunDirectoryText()),
        .serviceUrl = Text(service.Url()),
        .cacheFolder = cache.path().string(),
        .rememberTranslations = remember,
    });
    window = &browser->window();
    CurrentBrowser() = browser.get();
    platform::OpenGuiGate(window);
    browser->RaiseCreationEvents();
    WaitForReloads();
  }

  // The role chosen again, as a click on it does, and its reload settled.
  void VisitAgain() {
    browser->ChooseFound(0, 0);
    WaitForReloads();
  }

  // Texts asked for since the last call.
  std::vector<std::string> Asked() {
    const auto texts = service.Texts();
    std::vector<std::string> asked(texts.begin() + static_cast<std::ptrdiff_t>(seen), texts.end());
    seen = texts.size();
    return asked;
  }

  QString Description(int n) const {
    return platform::ToQString(Cards().shownCard(n - 1)->description);
  }

  static inline const std::vector<std::pair<int, std::string>> kPending = {
      {3, "Deal 3 damage."}, {5, "Deal 3 damage."}, {9, "Draw two cards."}, {12, "Broken text."}};
  TranslationService service{TranslationService::Answers::AtOnce,
                             {{"Deal 3 damage.", "造成3点伤害。"}, {"Draw two cards.", "抽两张牌。"}}};
  testsupport::TempFolder cache{"cb-cache"};
  std::size_t seen = 0;
};

using Texts = std::vector<std::string>;

TEST_F(RememberedTranslationsTest, OffEveryVisitAsksForEveryPendingCardAsWithoutACache) {
  const Texts everyCard = {"Deal 3 damage.", "Deal 3 damage.", "Draw two cards.", "Broken text."};
  Start(false);
  EXPECT_EQ(Asked(), everyCard);
  VisitAgain();
  EXPECT_EQ(Asked(), everyCard);
  CloseBrowser();
  Start(false);
  EXPECT_EQ(Asked(), everyCard);
  EXPECT_FALSE(std::filesystem::exists(cache.path() / "translations"));
}

TEST_F(RememberedTranslationsTest, OnEachTextIsAskedOnceAndShownAtOnceAfter) {
  Start(true);
  // The second card with the same text takes the first one's translation.
  EXPECT_EQ(Asked(), (Texts{"Deal 3 damage.", "Draw two cards.", "Broken text."}));
  EXPECT_EQ(Description(5), QString::fromUtf8("造成3点伤害。"));
  // A failed reply is never remembered: asked on every visit.
  VisitAgain();
  EXPECT_EQ(Asked(), Texts{"Broken text."});
  CloseBrowser();
  Start(true);
  EXPECT_EQ(Asked(), Texts{"Broken text."});
  for (const auto& [n, translated] : std::vector<std::pair<int, const char*>>{
           {3, "造成3点伤害。"}, {5, "造成3点伤害。"}, {9, "抽两张牌。"}, {12, "Broken text."}}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Description(n), QString::fromUtf8(translated));
  }
  EXPECT_EQ(Cards().shownCard(2)->origin, DescriptionOrigin::Translated);
  EXPECT_EQ(Cards().shownCard(11)->origin, DescriptionOrigin::Failed);

  // Turned off, the remembered texts are neither shown nor kept from.
  CloseBrowser();
  Start(false);
  EXPECT_EQ(Asked(), (Texts{"Deal 3 damage.", "Deal 3 damage.", "Draw two cards.", "Broken text."}));
}

TEST_F(RememberedTranslationsTest, AnotherServiceIsAskedAgain) {
  Start(true);
  Asked();
  TranslationService other{TranslationService::Answers::AtOnce, {{"Draw two cards.", "抽两张。"}}};
  browser->UseService(Text(other.Url()));
  VisitAgain();
  EXPECT_EQ(other.Texts(), (Texts{"Deal 3 damage.", "Draw two cards.", "Broken text."}));
  EXPECT_EQ(Description(9), QString::fromUtf8("抽两张。"));
}

TEST_F(RememberedTranslationsTest, TheSettingsForgetEveryRememberedTranslation) {
  Start(true);
  Asked();
  bool used = false;
  WithSettings([&](SettingsDialog& dialog) {
    auto* remember = dialog.findChild<QCheckBox*>(QStringLiteral("rememberBox"));
    ASSERT_TRUE(remember);
    EXPECT_TRUE(remember->isChecked());
    QSignalSpy forgotten(&dialog, &SettingsDialog::forgotten);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("forgetButton")), Qt::LeftButton);
    EXPECT_TRUE(forgotten.wait(10000));
    remember->setChecked(false);
    EXPECT_FALSE(dialog.remembersTranslations());
    used = true;
    dialog.reject();
  });
  EXPECT_TRUE(used);
  VisitAgain();
  EXPECT_EQ(Asked(), (Texts{"Deal 3 damage.", "Draw two cards.", "Broken text."}));
}

// Entries this program never writes (an empty translation, one far larger
// than any card's) found in the folder are misses: the service is asked and
// its translation shown, never an empty or a foreign one.
TEST_F(RememberedTranslationsTest, AnEmptyOrHugeEntryIsAskedForAgain) {
  {
    DiskStore store(TranslationFolderUnder(cache.path().string()));
    const std::string url = service.Url();
    ASSERT_TRUE(store.Put(TranslationStoreKey(url, "Draw two cards."), Bytes()));
    ASSERT_TRUE(store.Put(TranslationStoreKey(url, "Deal 3 damage."), Bytes(std::string(5 << 20, 'x'))));
  }
  Start(true);
  EXPECT_EQ(Asked(), (Texts{"Deal 3 damage.", "Draw two cards.", "Broken text."}));
  EXPECT_EQ(Description(3), QString::fromUtf8("造成3点伤害。"));
  EXPECT_EQ(Description(9), QString::fromUtf8("抽两张牌。"));
}

TEST(SettingsDialogMemoryTest, WithoutAMemoryThereIsNoChoice) {
  QWidget parent;
  BackgroundWork work;
  SettingsDialog dialog(parent, work, Text("https://127.0.0.1:9/none"));
  EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("rememberBox")), nullptr);
  EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("forgetButton")), nullptr);
  EXPECT_FALSE(dialog.remembersTranslations());
}

TEST(TranslationMemoryTest, NothingIsRecalledOrKeptWhileOffNorAnEmptyTranslation) {
  testsupport::TempFolder folder{"cb-memory"};
  TranslationMemory memory(folder.path().string());
  const Text url("https://a.example/t"), source("Deal 3 damage.");
  memory.Keep(url, source, Text("x"));
  memory.setEnabled(true);
  EXPECT_FALSE(memory.Recall(url, source));
  memory.Keep(url, source, Text());
  EXPECT_FALSE(memory.Recall(url, source));
  memory.Keep(url, source, Text("y"));
  EXPECT_EQ(memory.Recall(url, source), Text("y"));
  // The exact text and the exact service only.
  EXPECT_FALSE(memory.Recall(url, Text("Deal 3 damage. ")));
  EXPECT_FALSE(memory.Recall(Text("https://a.example/t2"), source));
  memory.setEnabled(false);
  EXPECT_FALSE(memory.Recall(url, source));
}

}  // namespace
}  // namespace cb::apptest
