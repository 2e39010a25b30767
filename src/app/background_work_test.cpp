#include "app/background_work.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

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

}  // namespace
}  // namespace cb
