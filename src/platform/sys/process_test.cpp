// Thread scheduling requests: what each one changes and what it keeps.
#include "platform/sys/process.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace cb::platform {
namespace {

int ThisThreadsNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// The slice the scheduler keeps for this thread, in ns; -1 where it shows none.
long long ThisThreadsSlice() {
  std::ifstream stats("/proc/thread-self/sched");
  std::string line;
  while (std::getline(stats, line)) {
    if (line.rfind("se.slice", 0) != 0) continue;
    const auto colon = line.find(':');
    return colon == std::string::npos ? -1 : std::stoll(line.substr(colon + 1));
  }
  return -1;
}

// Each request runs on a thread of its own: they are not undone.
template <class F>
void OnAThread(F f) {
  std::thread(f).join();
}

TEST(ThreadScheduling, PromptWakeUpsKeepTheThreadsShareAndClass) {
  const int nice = ThisThreadsNice();
  OnAThread([nice] {
    const long long before = ThisThreadsSlice();
    EXPECT_TRUE(AskPromptWakeUpsForThisThread());
    EXPECT_EQ(ThisThreadsNice(), nice);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
    // Where the scheduler shows a thread's slice, the request made it shorter.
    if (before > 0) {
      EXPECT_LT(ThisThreadsSlice(), before);
    }
  });
  // A lowered thread that asks stays lowered.
  OnAThread([nice] {
    LowerThisThreadsPriority();
    const int lowered = ThisThreadsNice();
    EXPECT_GT(lowered, nice);
    AskPromptWakeUpsForThisThread();
    EXPECT_EQ(ThisThreadsNice(), lowered);
    // Asking again lowers no further.
    LowerThisThreadsPriority();
    EXPECT_EQ(ThisThreadsNice(), lowered);
  });
  EXPECT_EQ(ThisThreadsNice(), nice);
}

}  // namespace
}  // namespace cb::platform
