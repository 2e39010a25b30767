#include "app/work/background_work.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "platform/sys/memory.h"
#include "platform/sys/process.h"
#include "platform/ui/gui_gate.h"

namespace cb {
namespace {

constexpr int kMostDecodeWorkers = 4;
// A request held by a silent service keeps its worker until it is given up
// (a role left) or times out; the newest run's requests must still find one.
constexpr int kNetworkWorkers = 16;

}  // namespace

// Pool threads yield the processor to the window's thread when both want it.
// The window's thread itself may run a piece of work: waiting for a result
// whose work has not started runs it there and then; it stays as it is.
void detail::YieldToWindowThread() {
  thread_local bool lowered = false;
  if (!lowered) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) return;
    platform::LowerThisThreadsPriority();
    lowered = true;
  }
}

BackgroundWork::BackgroundWork() : receiver_(std::make_unique<QObject>()) {
  // The workers' lower priority alone lets one of them finish its slice
  // before the window's thread, woken by an event, gets the processor.
  platform::AskPromptWakeUpsForThisThread();
  // Before the first worker starts: its arena is then one of a few shared.
  platform::ShareAllocatorArenas();
  const int cores = std::max(1, QThread::idealThreadCount());
  decode_.setMaxThreadCount(std::min(cores, kMostDecodeWorkers));
  network_.setMaxThreadCount(kNetworkWorkers);
  decode_.setExpiryTimeout(static_cast<int>(kIdleWorkerTime.count()));
  network_.setExpiryTimeout(static_cast<int>(kIdleWorkerTime.count()));
}

BackgroundWork::~BackgroundWork() {
  Stop(std::chrono::milliseconds::max());
}

void BackgroundWork::Run(WorkLane lane, int priority, std::function<void()> work) {
  if (stopped_.load()) return;
  PoolOf(lane)->start(
      [work = std::move(work)] {
        detail::YieldToWindowThread();
        work();
      },
      priority);
}

// The owner is asked on the window's thread, where it would be deleted, so
// that it cannot go between the question and the work.
void BackgroundWork::Post(const WorkOwner& owner, std::function<void()> work) {
  std::lock_guard lock(postMutex_);
  if (!receiver_) return;
  QMetaObject::invokeMethod(
      receiver_.get(),
      [owner, work = std::move(work)] {
        if (owner) work();
      },
      Qt::QueuedConnection);
}

bool BackgroundWork::PostAndWait(const WorkOwner& owner, std::function<void()> work) {
  std::unique_lock lock(postMutex_);
  if (!receiver_) return false;
  bool ran = false;
  const bool reached = platform::RunOnThreadOfAndWait(*receiver_, std::move(lock), [&] {
    if (!owner) return;
    work();
    ran = true;
  });
  return reached && ran;
}

bool BackgroundWork::Stop(std::chrono::milliseconds bound) {
  stopped_ = true;
  {
    // Deleting the receiver drops the posts still queued for it.
    std::lock_guard lock(postMutex_);
    receiver_.reset();
  }
  decode_.clear();
  network_.clear();
  const auto ms = [&](QThreadPool& pool) {
    return bound == std::chrono::milliseconds::max() ? pool.waitForDone(-1)
                                                     : pool.waitForDone(static_cast<int>(bound.count()));
  };
  const bool decodeDone = ms(decode_);
  const bool networkDone = ms(network_);
  return decodeDone && networkDone;
}

bool BackgroundWork::Idle() const {
  return decode_.activeThreadCount() == 0 && network_.activeThreadCount() == 0;
}

}  // namespace cb
