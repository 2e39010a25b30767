// Every piece of the browser's work that runs off the window's thread goes
// through one BackgroundWork, which lives as long as the program: picture
// decodes and file reads in the decode lane (as many workers as cores, at
// most four), translation requests in the network lane (requests wait on
// the network, not the processor, and one silent service must not hold the
// decodes up). Higher priorities start first; work whose run was superseded
// is dropped when its turn comes, before it starts. Results reach the
// window's thread through Post, which never waits.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtConcurrent/qtconcurrenttask.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace cb {

enum class WorkLane { Decode, Network };

// Priorities within a lane: what the user sees now before what may wait.
inline constexpr int kVisiblePriority = 10;
inline constexpr int kNormalPriority = 0;
inline constexpr int kLaterPriority = -10;

// An idle worker goes after this long, and with it what its thread keeps
// for the next piece of work (a decoder's scratch image of up to a few
// megabytes, a reading engine): a burst of work (a role's cards and their
// translations) reuses them, a browser left alone holds none of it.
inline constexpr std::chrono::milliseconds kIdleWorkerTime{5000};

// A run of related work that a newer run replaces: work started under a
// superseded run is dropped before it starts and its posts are not run.
// Copies are handles on the same count: work carries a copy to its worker,
// never the object that owns the run.
class WorkRun {
 public:
  WorkRun() = default;
  // Supersedes the current run and starts a new one; returns its number.
  std::uint64_t Next() { return ++*latest_; }
  // Supersedes the current run without starting another.
  void Supersede() { ++*latest_; }
  std::uint64_t Latest() const { return latest_->load(); }
  bool IsCurrent(std::uint64_t run) const { return latest_->load() == run; }

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> latest_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// The guard of a window-thread object that work carries to a worker and
// back: made on the window's thread (GuardOf), it tells there, when the work
// is posted back, whether the object still lives. Copies are safe on any
// thread; only the window's thread asks it.
using WorkOwner = QPointer<const QObject>;

// The guard of `owner`, on the window's thread, when handing work out.
inline WorkOwner GuardOf(const QObject* owner) { return WorkOwner(owner); }

namespace detail {
// Lowers the calling worker thread's priority below the window's thread,
// once per thread.
void YieldToWindowThread();
}  // namespace detail

class BackgroundWork {
 public:
  // Made on the window's thread, whose event loop runs what is posted.
  BackgroundWork();
  // Stops as Stop does, waiting without bound.
  ~BackgroundWork();

  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Runs work on a worker of the lane at the given priority. Work must not
  // throw and never touches a widget. After Stop, nothing is taken.
  void Run(WorkLane lane, int priority, std::function<void()> work);

  // Runs fn on a worker and gives its result as a future (a cancelled
  // future after Stop).
  template <class F>
  auto Compute(WorkLane lane, int priority, F fn) -> QFuture<decltype(fn())> {
    using R = decltype(fn());
    if (stopped_.load()) {
      QFutureInterface<R> cancelled;
      cancelled.reportStarted();
      cancelled.reportCanceled();
      cancelled.reportFinished();
      return cancelled.future();
    }
    return QtConcurrent::task([fn = std::move(fn)]() mutable {
             detail::YieldToWindowThread();
             return fn();
           })
        .onThreadPool(*PoolOf(lane))
        .withPriority(priority)
        .spawn();
  }

  // Runs work on the window's thread, later, without waiting for it, if its
  // owner still lives then: a post never outlives the object it belongs to.
  // The owner's guard is made on the window's thread when the work is handed
  // out (see GuardOf) and travels with it. After Stop the work is dropped; on
  // the window's thread it is queued all the same.
  void Post(const WorkOwner& owner, std::function<void()> work);

  // Runs work on the window's thread and waits until it has run, or has been
  // dropped (false) because Stop came first or its owner is gone. On the
  // window's thread it runs at once (if the owner lives).
  bool PostAndWait(const WorkOwner& owner, std::function<void()> work);

  // Stops taking work and drops what has not started and every post still
  // queued, then waits up to `bound` for the work that runs. True when all
  // of it ended; false leaves the stragglers running (a request may be held
  // up for a minute), and the caller must then end the process without
  // destroying this object.
  bool Stop(std::chrono::milliseconds bound);

  // True when no work is queued or running in either lane.
  bool Idle() const;

 private:
  QThreadPool* PoolOf(WorkLane lane) { return lane == WorkLane::Decode ? &decode_ : &network_; }

  QThreadPool decode_;
  QThreadPool network_;
  std::atomic<bool> stopped_{false};
  std::mutex postMutex_;
  std::unique_ptr<QObject> receiver_;  // lives on the window's thread
};

}  // namespace cb
