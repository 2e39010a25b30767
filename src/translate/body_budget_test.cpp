#include "translate/body_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace cb {
namespace {

// A Take of `bytes` on a thread of its own, `went` set once it had room,
// returned when that Take is waiting for room.
std::thread WaitingTake(BodyBudget& budget, std::size_t bytes, std::atomic<bool>& went) {
  std::thread taking([&budget, bytes, &went] {
    const BodyBudget::Ticket ticket = budget.Take(bytes);
    went = true;
  });
  while (budget.Waiting() == 0) std::this_thread::yield();
  return taking;
}

TEST(BodyBudget, SmallBodiesNeverWaitAndLargeOnesTakeTurns) {
  BodyBudget budget(100, 10);
  BodyBudget::Ticket first = budget.Take(60);
  BodyBudget::Ticket second = budget.Take(40);  // fits exactly beside the first
  EXPECT_EQ(budget.InFlight(), 100u);
  {
    // However full the budget, a small body goes at once, uncounted.
    const BodyBudget::Ticket small = budget.Take(9);
    EXPECT_EQ(budget.InFlight(), 100u);
  }
  std::atomic<bool> went{false};
  std::thread third = WaitingTake(budget, 50, went);
  EXPECT_FALSE(went);
  first = BodyBudget::Ticket();  // 40 in flight: 50 fits beside it
  third.join();
  EXPECT_TRUE(went);
  EXPECT_EQ(budget.Waiting(), 0u);
  EXPECT_EQ(budget.InFlight(), 40u);
}

TEST(BodyBudget, ABodyOverTheWholeBudgetGoesAloneAndNeverForGood) {
  BodyBudget budget(100, 10);
  {
    const BodyBudget::Ticket huge = budget.Take(500);  // nothing in flight: it goes
    EXPECT_EQ(budget.InFlight(), 500u);
  }
  BodyBudget::Ticket some = budget.Take(20);
  std::atomic<bool> went{false};
  std::thread huge = WaitingTake(budget, 500, went);
  EXPECT_FALSE(went);
  BodyBudget::Ticket moved = std::move(some);  // a moved ticket still holds its place
  EXPECT_FALSE(went);
  moved = BodyBudget::Ticket();
  huge.join();
  EXPECT_TRUE(went);
  EXPECT_EQ(budget.InFlight(), 0u);
}

TEST(BodyBudget, ABodyNoLongerWantedStopsWaiting) {
  BodyBudget budget(100, 10);
  BodyBudget::Ticket first = budget.Take(80);
  std::atomic<bool> unwanted{false};
  std::optional<BodyBudget::Ticket> turn;
  std::thread waiting([&] { turn = budget.Take(50, [&] { return unwanted.load(); }); });
  while (budget.Waiting() == 0) std::this_thread::yield();
  unwanted = true;
  waiting.join();
  EXPECT_FALSE(turn.has_value());
  EXPECT_EQ(budget.Waiting(), 0u);
  EXPECT_EQ(budget.InFlight(), 80u);
  // One that fits goes whatever the question says; one wanted still waits
  // its turn and gets it.
  EXPECT_TRUE(budget.Take(20, [] { return true; }).has_value());
  EXPECT_EQ(budget.InFlight(), 80u);
  std::thread wanted([&] { turn = budget.Take(50, [] { return false; }); });
  while (budget.Waiting() == 0) std::this_thread::yield();
  first = BodyBudget::Ticket();
  wanted.join();
  ASSERT_TRUE(turn.has_value());
  EXPECT_EQ(budget.InFlight(), 50u);
}

}  // namespace
}  // namespace cb
