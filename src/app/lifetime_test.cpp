// Work in flight when what it belongs to goes: each kind of the browser's
// background work (card decodes, translations, the search index, the card
// view's picture) interrupted by closing the window, by opening another
// data folder, or by destroying the object the work was started for, over
// many rounds with varied timing. Run under AddressSanitizer, a post that
// outlived its owner is a use after free.
#include <QAction>
#include <QDialog>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/browser.h"
#include "app/cards/card_view.h"
#include "app/finding/card_search.h"
#include "files/data_folder.h"
#include "testing/browser_test_support.h"
#include "testing/fake_translation_service.h"
#include "testing/qt_test_support.h"
#include "testing/translation_service.h"
#include "testing/wait_for_events.h"

namespace cb::apptest {
namespace {

namespace fs = std::filesystem;

// Handles events for about this long.
void RunEventsFor(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end)
    testsupport::WaitForEvents(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()) +
                               std::chrono::milliseconds(1));
}

// Rounds per kind of work and ending; CB_LIFETIME_ROUNDS gives more.
int Rounds() {
  const char* rounds = std::getenv("CB_LIFETIME_ROUNDS");
  return rounds ? std::max(1, std::atoi(rounds)) : 16;
}

class LifetimeTest : public BrowserTest {
 public:
  using BrowserTest::ClickRole;
  using BrowserTest::window;

 protected:
  // Two roles of pending descriptions with pictures big enough to take a
  // moment, forty small roles for the index, and a second data folder.
  void MakeData() {
    const std::string big = platform::testing_support::JpegBytes(
        platform::testing_support::Solid(1200, 900, 0xFF336699), 90);
    for (const char* name : {"Alpha", "Beta"}) {
      const fs::path role = MakeRole(name);
      for (int n = 1; n <= 16; ++n) {
        MakeCard(role, n, std::string(name) + std::to_string(n), "Pending text " + std::to_string(n) + ".");
        WriteFile(role / fs::u8path("卡牌" + std::to_string(n) + ".jpg"), big);
      }
    }
    for (int r = 0; r < 40; ++r) MakeStoredCards(MakeRole("Role" + std::to_string(r), false), "R");
    other_ = temp.path() / "other";
    const fs::path role = other_ / "Configuration" / "Zeta";
    fs::create_directories(role);
    for (int n = 1; n <= 16; ++n) MakeCard(role, n, "Zeta" + std::to_string(n), "Zeta text.");
  }

  void OpenOther() { browser->OpenData(*DataOfFolder(LocalText(other_.string()), RunDirectoryText())); }

  fs::path other_;
};

// Starts one kind of work in the shown window.
struct Work {
  const char* name;
  std::function<void(LifetimeTest&, platform::IcoListboxEx& roles, platform::IcoListboxEx& cards)> start;
  // The object the work belongs to, for the "destroyed" ending (null: the
  // browser itself).
  std::function<QObject*(MainWindow&)> owner;
};

TEST_F(LifetimeTest, WorkInFlightNeverOutlivesWhatItBelongsTo) {
  MakeData();
  testsupport::FakeTranslationService service({.answerDelay = std::chrono::milliseconds(15)});
  PointTranslationsAt(service.Url());

  const Work works[] = {
      {"card decodes", [](LifetimeTest& t, platform::IcoListboxEx&, platform::IcoListboxEx&) { t.ClickRole("Beta"); },
       nullptr},
      {"translations",
       [](LifetimeTest& t, platform::IcoListboxEx&, platform::IcoListboxEx&) {
         t.ClickRole("Alpha");
         RunEventsFor(std::chrono::milliseconds(30));
       },
       nullptr},
      {"search index",
       [](LifetimeTest& t, platform::IcoListboxEx&, platform::IcoListboxEx&) {
         t.window->findChild<QAction*>(QStringLiteral("findAction"))->trigger();
       },
       [](MainWindow& w) -> QObject* { return w.findChild<CardSearch*>(QStringLiteral("cardSearch")); }},
      {"card view picture",
       [](LifetimeTest&, platform::IcoListboxEx&, platform::IcoListboxEx& cards) {
         cards.setFocus();
         cards.setCurrentItem(3);
         QTest::keyClick(&cards, Qt::Key_Return);
       },
       [](MainWindow& w) -> QObject* { return w.findChild<CardView*>(QStringLiteral("cardView")); }},
  };
  enum class Ending { CloseWindow, OpenAnotherFolder, DestroyOwner };
  const std::pair<Ending, const char*> endings[] = {
      {Ending::CloseWindow, "window closed"},
      {Ending::OpenAnotherFolder, "another folder opened"},
      {Ending::DestroyOwner, "its owner destroyed"},
  };

  const int rounds = Rounds();
  for (const Work& work : works) {
    for (const auto& [ending, endingName] : endings) {
      for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(std::string(work.name) + ", " + endingName + ", round " + std::to_string(round));
        Create();
        window->resize(1101, 682);
        window->show();
        work.start(*this, *window->roleList(), *window->cardList());
        // From no time at all to well into the work.
        RunEventsFor(std::chrono::milliseconds((round * 7) % 45));
        switch (ending) {
          case Ending::CloseWindow:
            break;
          case Ending::OpenAnotherFolder:
            OpenOther();
            RunEventsFor(std::chrono::milliseconds((round * 5) % 25));
            break;
          case Ending::DestroyOwner:
            if (QObject* owner = work.owner ? work.owner(*window) : nullptr) {
              delete owner;
              RunEventsFor(std::chrono::milliseconds((round * 5) % 25));
            }
            break;
        }
        window->close();
        CloseBrowser();
      }
    }
  }
  // The work of the last rounds ran to its end or was dropped: nothing of it
  // reaches a window that has gone.
  RunEventsFor(std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace cb::apptest
