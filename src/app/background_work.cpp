#include "app/background_work.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>

#include "platform/sys/memory.h"
#include "platform/sys/process.h"

namespace cb {
namespace {

constexpr int kMostDecodeWorkers = 4;
// Requests of superseded runs may each hold a worker for up to a minute
// against a silent service; the newest run's must still find one.
constexpr int kNetworkWorkers = 16;
// Idle workers go after this long, so a quiet browser holds no threads.
constexpr int kIdleWorkerMs = 30000;

// Pool threads yield the processor to the window's thread when both want it.
void LowerOnce() {
  thread_local bool lowered = false;
  if (!lowered) {
    platform::LowerThisThreadsPriority();
    lowered = true;
  }
}

// What a waiting worker learns once the posted call is gone, run or dropped:
// the ticket travels inside the call and its end wakes the worker.
struct Handover {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ran = false;
};

struct HandoverTicket {
  explicit HandoverTicket(std::shared_ptr<Handover> h) : handover(std::move(h)) {}
  HandoverTicket(const HandoverTicket&) = delete;
  HandoverTicket& operator=(const HandoverTicket&) = delete;
  ~HandoverTicket() {
    {
      std::lock_guard lock(handover->mutex);
      handover->done = true;
    }
    handover->finished.notify_all();
  }
  std::shared_ptr<Handover> handover;
};

}  // namespace

BackgroundWork::BackgroundWork() : receiver_(std::make_unique<QObject>()) {
  // Before the first worker starts: its arena is then one of a few shared.
  platform::ShareAllocatorArenas();
  const int cores = std::max(1, QThread::idealThreadCount());
  decode_.setMaxThreadCount(std::min(cores, kMostDecodeWorkers));
  network_.setMaxThreadCount(kNetworkWorkers);
  decode_.setExpiryTimeout(kIdleWorkerMs);
  network_.setExpiryTimeout(kIdleWorkerMs);
}

BackgroundWork::~BackgroundWork() {
  Stop(std::chrono::milliseconds::max());
}

void BackgroundWork::Run(WorkLane lane, int priority, std::function<void()> work) {
  if (stopped_.load()) return;
  PoolOf(lane)->start(
      [work = std::move(work)] {
        LowerOnce();
        work();
      },
      priority);
}

void BackgroundWork::Post(std::function<void()> work) {
  std::lock_guard lock(postMutex_);
  if (!receiver_) return;
  QMetaObject::invokeMethod(receiver_.get(), std::move(work), Qt::QueuedConnection);
}

bool BackgroundWork::PostAndWait(std::function<void()> work) {
  auto handover = std::make_shared<Handover>();
  {
    std::unique_lock lock(postMutex_);
    if (!receiver_) return false;
    if (receiver_->thread() == QThread::currentThread()) {
      lock.unlock();
      work();
      return true;
    }
    auto ticket = std::make_shared<HandoverTicket>(handover);
    QMetaObject::invokeMethod(
        receiver_.get(),
        [ticket = std::move(ticket), work = std::move(work)] {
          work();
          std::lock_guard ran(ticket->handover->mutex);
          ticket->handover->ran = true;
        },
        Qt::QueuedConnection);
  }
  std::unique_lock lock(handover->mutex);
  handover->finished.wait(lock, [&] { return handover->done; });
  return handover->ran;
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
