// The real main window in this process (offscreen), roles chosen with the
// mouse, and the card panel's translations going to a recording loopback
// HTTPS service: reloads, quick successive selections, closing mid-reload.
#include <QTest>
#include <atomic>
#include <functional>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/shell/browser_state.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/fake_translation_service.h"

namespace cb {
namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Answers every description "译 " + its English text after `delay`, and
// points this program's translation requests at itself.
class TranslationService : public testsupport::FakeTranslationService {
 public:
  explicit TranslationService(std::chrono::milliseconds delay)
      : FakeTranslationService({.translate = [](std::string_view line) {
                                  return "\xE8\xAF\x91 " + std::string(line);
                                },
                                .answerDelay = delay}) {
    apptest::BrowserTest::PointAt(Url());
  }
};

class RoleSelection : public apptest::BrowserTest {
 protected:
  void SetUp() override {
    WriteFile(temp.path() / std::filesystem::u8path("1级图标.jpg"),
              apptest::JpegOf(Qt::darkYellow, 235, 359));
  }

  // A role whose cards carry stored translations except `pending`, whose
  // descriptions read "<role> pending <n>".
  void MakeRoleWithPending(const std::string& name, const std::vector<int>& pending) {
    const auto role = MakeRole(name);
    MakeStoredCards(role, name);
    for (int n : pending) MakeCard(role, n, name + std::to_string(n), PendingText(name, n));
  }
  static std::string PendingText(const std::string& role, int n) {
    return role + " pending " + std::to_string(n);
  }

  // Runs the window's events until `done` holds; false after `limit`.
  static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void ExpectReloadsEnd() {
    ASSERT_TRUE(WaitUntil([&] { return !browser || !Cards().busy(); }))
        << "a reload never ended";
  }

  // The role shown at start-up is the first the folder search gave; the other one.
  std::string OtherRole(const std::string& a, const std::string& b) const {
    return CurrentRole == LocalText(a) ? b : a;
  }

  // Every card shows the role's name and its final description.
  void ExpectCardsOf(const std::string& role, const std::vector<int>& pending) {
    ASSERT_EQ(window->cardList()->itemCount(), 16);
    for (int n = 1; n <= 16; ++n) {
      SCOPED_TRACE("card " + std::to_string(n));
      const bool isPending = std::find(pending.begin(), pending.end(), n) != pending.end();
      EXPECT_EQ(Element(n - 1, 2), QString::fromStdString(role + std::to_string(n)));
      EXPECT_EQ(Element(n - 1, 3),
                isPending ? QString::fromUtf8("译 ") + QString::fromStdString(PendingText(role, n))
                          : QString::fromUtf8("抽牌") + QString::number(n));
    }
  }
};

TEST_F(RoleSelection, StartUpThenAClickReloadEveryCardAndTranslateThePendingOnesInCardOrder) {
  const std::vector<int> pending = {1, 4, 16};
  MakeRoleWithPending("Alpha", pending);
  MakeRoleWithPending("Bravo", pending);
  TranslationService service(30ms);
  CreateShown();
  ExpectReloadsEnd();  // the start-up's translations follow the window
  const std::string first = platform::Cp936ToUtf8(CurrentRole.view());
  const std::string second = OtherRole("Alpha", "Bravo");
  ExpectCardsOf(first, pending);

  // When the last card's description is first shown (the end of the fill).
  Clock::time_point filled = Clock::time_point::max();
  QObject::connect(window->cardList()->model(), &QAbstractItemModel::dataChanged, window,
                   [&](const QModelIndex& index) {
                     if (index.row() == 15 && !Element(15, 3).isEmpty() && Element(15, 3) != "<none>" &&
                         filled == Clock::time_point::max())
                       filled = Clock::now();
                   });
  const std::size_t atStart = service.Count();
  ClickRole(second);
  EXPECT_EQ(CurrentRole, LocalText(second));
  EXPECT_EQ(window->windowTitle(), QString::fromStdString(second));
  ExpectReloadsEnd();

  std::vector<std::string> expected;
  for (const std::string& role : {first, second})
    for (int n : pending) expected.push_back(PendingText(role, n));
  EXPECT_EQ(service.Texts(), expected) << "start-up's requests, then the reload's, each in card order";
  EXPECT_EQ(atStart, pending.size());
  EXPECT_EQ(service.MostAtOnce(), 1);
  EXPECT_LT(filled, service.ArrivalOf(atStart))
      << "a translation was asked for before all cards were filled";
  ExpectCardsOf(second, pending);
}

TEST_F(RoleSelection, QuickSuccessiveSelectionsEndOnTheLastRolesCards) {
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (const char* role : {"Alpha", "Bravo", "Charlie"}) MakeRoleWithPending(role, all);
  TranslationService service(5ms);
  CreateShown();
  ExpectReloadsEnd();
  const std::size_t atStart = service.Count();
  EXPECT_EQ(atStart, 16u);

  const char* order[] = {"Bravo", "Charlie", "Alpha", "Charlie", "Bravo", "Alpha", "Bravo", "Charlie"};
  for (const char* role : order) {
    ClickRole(role);
    QTest::qWait(3);  // let some reloads get into their translations
  }
  EXPECT_EQ(CurrentRole, Text("Charlie"));
  ExpectReloadsEnd();
  ExpectCardsOf("Charlie", all);

  // The last sixteen requests are the last role's, in card order.
  const auto texts = service.Texts();
  ASSERT_GE(texts.size(), atStart + 16);
  for (int n = 1; n <= 16; ++n)
    EXPECT_EQ(texts[texts.size() - 16 + static_cast<std::size_t>(n) - 1], PendingText("Charlie", n));
}

TEST_F(RoleSelection, ClosingDuringAReloadsTranslationsNeitherCrashesNorHangs) {
  MakeRoleWithPending("Alpha", {2, 3, 4, 5, 6});
  MakeRoleWithPending("Bravo", {2, 3, 4, 5, 6});
  TranslationService service(0ms);
  CreateShown();
  ExpectReloadsEnd();
  const std::size_t atStart = service.Count();
  service.SetDelay(400ms);
  ClickRole(OtherRole("Alpha", "Bravo"));
  // The reload is waiting for its first translation.
  ASSERT_TRUE(WaitUntil([&] { return service.Count() == atStart + 1; }, 30s));

  // The program's own closing order: the window closes, the message loop
  // ends, the gate closes, the background work stops, then the widgets go.
  window->close();
  CloseBrowser();
  const auto closed = Clock::now();
  ExpectReloadsEnd();
  EXPECT_LT(Clock::now() - closed, 5s);
  EXPECT_EQ(service.Count(), atStart + 1) << "a reload went on asking after the window had gone";
}

TEST_F(RoleSelection, ClosingDuringTheFillOfQuickSelectionsNeitherCrashesNorHangs) {
  for (const char* role : {"Alpha", "Bravo", "Charlie"}) MakeRoleWithPending(role, {7, 8});
  TranslationService service(1ms);
  CreateShown();
  for (const char* role : {"Bravo", "Charlie", "Alpha", "Bravo"}) ClickRole(role);
  // No wait at all: the reload threads are in the middle of their fills.
  window->close();
  CloseBrowser();
  ExpectReloadsEnd();
}

}  // namespace
}  // namespace e2e
}  // namespace cb
