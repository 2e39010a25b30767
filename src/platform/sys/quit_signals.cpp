/*
 * Turns SIGTERM and SIGINT into bytes on a nonblocking pipe: the handler writes one byte per
 * signal, and an event loop waits on the read end and then drains it.
 */
#include "platform/sys/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace cb::platform {
namespace {

int quitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
  // The interrupted code may be about to read errno.
  const int saved = errno;
  const char byte = 1;
  // The write end is nonblocking, so a full pipe drops the byte instead of stalling the handler; a
  // byte already waiting still wakes the watcher.
  [[maybe_unused]] const ssize_t written = write(quitPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

int CatchQuitSignals() {
  if (quitPipe[0] >= 0) return quitPipe[0];
  if (pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Reset to -1 so that a later call tries again to make the pipe.
    quitPipe[0] = quitPipe[1] = -1;
    return -1;
  }
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Calls interrupted by these signals resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return quitPipe[0];
}

int QuitSignalDescriptor() { return quitPipe[0]; }

void DrainQuitSignals() {
  if (quitPipe[0] < 0) return;
  char byte;
  // Ends on EAGAIN once the pipe is empty, because the read end is nonblocking.
  while (read(quitPipe[0], &byte, 1) > 0) {
  }
}

}  // namespace cb::platform
