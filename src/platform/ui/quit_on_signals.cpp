#include "platform/ui/quit_on_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/sys/quit_signals.h"

namespace cb::platform {
namespace {

// Runs when the application object is made, on the window's thread.
void WatchQuitSignals() {
  const int descriptor = QuitSignalDescriptor();
  if (descriptor < 0) return;
  auto* notifier =
      new QSocketNotifier(descriptor, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    DrainQuitSignals();
    QCoreApplication::quit();
  });
}

// Registered with the object that QuitOnSignals lives in, so calling it from
// main is what links the watcher into the program.
Q_COREAPP_STARTUP_FUNCTION(WatchQuitSignals)

}  // namespace

void QuitOnSignals() { CatchQuitSignals(); }

}  // namespace cb::platform
