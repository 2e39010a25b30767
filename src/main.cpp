// card-browser: the card browser's single window.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "app/start_up.h"

namespace {

// SIGTERM and SIGINT end the program the way closing its window does: the
// handler only writes a byte to a pipe (all it may safely do), and the
// message loop, watching the other end, quits; the normal exit then runs.
int quitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(quitPipe[1], &byte, 1);
}

// Runs when the application object is made, on the window's thread.
void WatchQuitPipe() {
  if (quitPipe[0] < 0) return;
  auto* notifier =
      new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char byte;
    while (read(quitPipe[0], &byte, 1) > 0) {
    }
    QCoreApplication::quit();
  });
}
Q_COREAPP_STARTUP_FUNCTION(WatchQuitPipe)

void CatchQuitSignals() {
  if (pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  CatchQuitSignals();
  return cb::RunCardBrowser(argc, argv);
}
