// Background work of the card browser: numbered pieces loaded side by side
// on helper threads while one thread takes the results in their order, each
// as soon as it is ready; and detached runs the program's end knows about.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "app/browser_state.h"
#include "platform/sys/process.h"

namespace cb {

// Results 0 to count - 1 of load(k), made by helper threads (one per core,
// at most maxHelpers) that each take the next number not yet taken. Take(k)
// waits for result k; when no helper could be started, it makes the result
// itself. Destruction stops the helpers after their current piece and joins
// them. load must not throw.
template <class T>
class SideBySide {
 public:
  struct Options {
    unsigned maxHelpers = 4;
    // Helpers yield the processor to the window's thread when both want it.
    bool background = false;
  };

  SideBySide(int count, std::function<T(int)> load, Options options)
      : count_(std::max(0, count)), load_(std::move(load)), results_(static_cast<std::size_t>(count_)) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers = std::min({cores, options.maxHelpers, static_cast<unsigned>(count_)});
    try {
      for (unsigned i = 0; i < helpers; ++i)
        helpers_.emplace_back([this, background = options.background] {
          if (background) platform::LowerThisThreadsPriority();
          Work();
        });
    } catch (const std::system_error&) {
      // Fewer helpers; Take makes what nobody else does.
    }
  }

  ~SideBySide() {
    stopping_ = true;
    for (std::thread& helper : helpers_) helper.join();
  }

  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;

  // Result k (0 <= k < count), moved out; each is taken once.
  T Take(int k) {
    if (helpers_.empty()) {
      // Nobody else loads: make this one (in order, as it is asked for).
      return load_(k);
    }
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return results_[static_cast<std::size_t>(k)].has_value(); });
    return std::move(*results_[static_cast<std::size_t>(k)]);
  }

 private:
  void Work() {
    for (int k = next_++; k < count_ && !stopping_; k = next_++) {
      T result = load_(k);
      {
        std::lock_guard lock(mutex_);
        results_[static_cast<std::size_t>(k)] = std::move(result);
      }
      ready_.notify_all();
    }
  }

  const int count_;
  std::function<T(int)> load_;
  std::vector<std::optional<T>> results_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::atomic<int> next_{0};
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> helpers_;
};

// Runs the work on a detached thread counted in RunningReloads, at a
// priority below the window's thread. The start result is not examined: a
// thread that never started counts as finished.
inline void StartCountedThread(std::function<void()> work) {
  ++RunningReloads;
  try {
    std::thread([work = std::move(work)] {
      platform::LowerThisThreadsPriority();
      work();
      --RunningReloads;
    }).detach();
  } catch (const std::system_error&) {
    --RunningReloads;
  }
}

}  // namespace cb
