#include "platform/sys/process.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace cb::platform {

std::string ExecutablePath() {
  std::string path(256, '\0');
  // readlink does not say whether it truncated, so grow until the path fits.
  while (path.size() <= (std::size_t{1} << 20)) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
  return {};
}

bool ChangeDirectory(const std::string& utf8Folder) {
  return !utf8Folder.empty() && chdir(utf8Folder.c_str()) == 0;
}

bool IsMainThread() { return gettid() == getpid(); }

void LowerThisThreadsPriority() {
  // On Linux a nice value belongs to the thread whose id is given.
  constexpr int kBackgroundNice = 10;
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (errno == 0 && current < kBackgroundNice) setpriority(PRIO_PROCESS, thread, kBackgroundNice);
}

bool AskPromptWakeUpsForThisThread() {
#ifdef SYS_sched_setattr
  // The kernel's own layout of sched_setattr's argument (its first version).
  struct Attributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
  };
  // A normal thread's requested slice: a thread that asks for a shorter one
  // than the thread running preempts it when it wakes, instead of waiting
  // for the next scheduler tick (up to 4 ms) as a mere higher priority does.
  constexpr std::uint64_t kSliceNs = 500'000;
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno != 0) return false;
  Attributes attributes{};
  attributes.size = sizeof attributes;
  attributes.policy = 0;  // SCHED_OTHER, as it is
  attributes.nice = nice;
  attributes.runtime = kSliceNs;
  return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
#else
  return false;
#endif
}

void WriteToStderr(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ExitProcessNow(int status) {
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace cb::platform
