#include "platform/ui/gui_gate.h"

#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace cb::platform {
namespace {

struct Gate {
  std::mutex mutex;
  QObject* receiver = nullptr;
};

// Never destroyed: detached workers may reach it while statics are torn down.
Gate& TheGate() {
  static Gate* gate = new Gate;
  return *gate;
}

// What a waiting worker learns: whether its work ran, once the queued call
// that carried it is gone (run or dropped).
struct Handover {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ran = false;
};

// Travels inside the queued call; its end, run or dropped, wakes the worker.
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

void OpenGuiGate(QObject* receiver) {
  std::lock_guard lock(TheGate().mutex);
  TheGate().receiver = receiver;
}

void CloseGuiGate() {
  std::lock_guard lock(TheGate().mutex);
  TheGate().receiver = nullptr;
}

bool RunOnGuiThread(std::function<void()> work) {
  Gate& gate = TheGate();
  std::unique_lock lock(gate.mutex);
  if (!gate.receiver) return false;
  return RunOnThreadOfAndWait(*gate.receiver, std::move(lock), std::move(work));
}

bool RunOnThreadOfAndWait(QObject& receiver, std::unique_lock<std::mutex> receiverLock,
                          std::function<void()> work) {
  if (receiver.thread() == QThread::currentThread()) {
    receiverLock.unlock();
    work();
    return true;
  }
  auto handover = std::make_shared<Handover>();
  auto ticket = std::make_shared<HandoverTicket>(handover);
  QMetaObject::invokeMethod(
      &receiver,
      [ticket = std::move(ticket), work = std::move(work)]() mutable {
        work();
        std::lock_guard done(ticket->handover->mutex);
        ticket->handover->ran = true;
      },
      Qt::QueuedConnection);
  receiverLock.unlock();
  std::unique_lock lock(handover->mutex);
  handover->finished.wait(lock, [&] { return handover->done; });
  return handover->ran;
}

}  // namespace cb::platform
