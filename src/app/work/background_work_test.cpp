#include "app/work/background_work.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>

namespace cb {
namespace {

int ThisThreadsNice() {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// Whatever way work reaches a worker, the worker gives way to the window's
// thread: computed results (the card pictures shown first) as much as work
// that posts its results.
TEST(BackgroundWork, EveryWorkerGivesWayToTheWindowThread) {
  const int window = ThisThreadsNice();
  for (const WorkLane lane : {WorkLane::Decode, WorkLane::Network}) {
    SCOPED_TRACE(lane == WorkLane::Decode ? "decode lane" : "network lane");
    {
      // A fresh set of workers, computing before anything else ran on them.
      BackgroundWork work;
      EXPECT_GT(work.Compute(lane, kVisiblePriority, [] { return ThisThreadsNice(); }).result(), window);
    }
    {
      BackgroundWork work;
      std::promise<int> nice;
      work.Run(lane, kVisiblePriority, [&nice] { nice.set_value(ThisThreadsNice()); });
      EXPECT_GT(nice.get_future().get(), window);
    }
  }
  EXPECT_EQ(ThisThreadsNice(), window);
}

// Waiting for a result whose work has not started yet runs that work on the
// waiting thread; done on the window's thread, it must not leave the window
// running below its own workers for the rest of the program.
TEST(BackgroundWork, WorkRunByTheWindowThreadLeavesItsPriorityAlone) {
  const int window = ThisThreadsNice();
  BackgroundWork work;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  // More than every worker there can be: the lane is full and the next
  // piece of work waits in the queue.
  for (int i = 0; i < 64; ++i) work.Run(WorkLane::Decode, kVisiblePriority, [released] { released.wait(); });
  QFuture<int> queued = work.Compute(WorkLane::Decode, kLaterPriority, [] { return ThisThreadsNice(); });
  EXPECT_EQ(queued.result(), window);  // ran here, on the waiting thread
  EXPECT_EQ(ThisThreadsNice(), window);
  release.set_value();
}

// Work handed over after Stop (a late click while the program closes) is
// neither queued nor started, in either lane and whichever way it comes:
// the objects it would touch are on their way out.
TEST(BackgroundWork, WorkHandedOverAfterStopNeverRuns) {
  for (const WorkLane lane : {WorkLane::Decode, WorkLane::Network}) {
    SCOPED_TRACE(lane == WorkLane::Decode ? "decode lane" : "network lane");
    BackgroundWork work;
    ASSERT_TRUE(work.Stop(std::chrono::milliseconds::max()));
    std::atomic<int> ran{0};
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // Held once started, so that a start cannot finish unseen.
    work.Run(lane, kVisiblePriority, [&ran, released] {
      ++ran;
      released.wait();
    });
    QFuture<int> computed = work.Compute(lane, kVisiblePriority, [&ran, released] {
      ++ran;
      released.wait();
      return 1;
    });
    EXPECT_TRUE(computed.isCanceled());
    EXPECT_TRUE(work.Idle());
    EXPECT_EQ(ran.load(), 0);
    release.set_value();
  }
}

}  // namespace
}  // namespace cb
