// Waiting in the event loop without spinning.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace cb::testsupport {

// Sleeps until an event arrives or `most` has passed, then handles what has
// come. QCoreApplication::processEvents(flags, ms) drops WaitForMoreEvents
// and so spins a core the whole time, which the work being waited for needs.
inline void WaitForEvents(std::chrono::milliseconds most) {
  QEventLoop loop;
  QTimer::singleShot(most, &loop, [] {});
  loop.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace cb::testsupport
