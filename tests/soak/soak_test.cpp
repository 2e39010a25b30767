// A short soak: the real window (offscreen) given a seeded sequence of user
// input over the hard data set (Chinese role names, big pictures, long
// descriptions, missing and corrupt files) against services that answer,
// answer garbage or never answer. Under the asan preset, the leak check at
// the program's end covers everything the session allocated.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/browser.h"
#include "app/cards/card_panel.h"
#include "app/shell/browser_state.h"
#include "files/data_folder.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/ico_listbox_ex.h"
#include "testing/soak_session.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb::soak {
namespace {

TEST(Soak, ASeededSessionOverTheHardDataSetEndsWithTheWindowConsistent) {
  testsupport::TempFolder temp("cb-soak");
  ASSERT_TRUE(MakeSoakData(temp.path(), {.plainRoles = 3, .bigPictureSide = 1600,
                                         .longDescriptionBytes = std::size_t{256} << 10}));
  SoakService mixed(ServiceMode::Mixed), garbage(ServiceMode::Garbage), never(ServiceMode::Never);
  const Text runDirectory = LocalText(temp.path().string());
  auto browser = std::make_unique<Browser>(Browser::Options{
      .runDirectory = runDirectory, .data = DataBeside(runDirectory), .serviceUrl = Text(mixed.Url())});
  platform::OpenGuiGate(&browser->window());
  browser->RaiseCreationEvents();
  browser->ShowInPlacement();

  SoakDriver driver(*browser, 20, {mixed.Url(), garbage.Url(), never.Url()},
                    {.afterLowMs = 5, .afterHighMs = 60, .readLowMs = 100, .readHighMs = 400});
  for (int k = 0; k < 200; ++k) driver.Step();
  for (std::size_t k = 0; k < driver.counts().size(); ++k)
    EXPECT_GT(driver.counts()[k], 0u) << ActionName(static_cast<Action>(k)) << " never came";

  // Back on the first role, its stored cards are what the list shows.
  driver.Checkpoint(std::chrono::minutes(2));
  const CardPanel& cards = *browser->window().findChild<CardPanel*>(QStringLiteral("cardPanel"));
  EXPECT_FALSE(cards.busy());
  const Text role = LocalText("张飞");
  EXPECT_EQ(CurrentRole, role);
  ASSERT_EQ(browser->window().cardList()->itemCount(), 16);
  for (int row = 0; row < 16; ++row) {
    const ShownCard* card = cards.shownCard(row);
    ASSERT_NE(card, nullptr) << row;
    EXPECT_EQ(card->role, role);
    EXPECT_EQ(card->number, row + 1);
    EXPECT_EQ(card->origin, DescriptionOrigin::Stored) << row;
  }

  // Requests still held by the silent service end with it; then the
  // program's closing order.
  never.Stop();
  mixed.Stop();
  garbage.Stop();
  platform::CloseGuiGate();
  browser.reset();
  ReleaseAtExit();
}

}  // namespace
}  // namespace cb::soak
