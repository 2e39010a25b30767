// CLOCK_MONOTONIC in nanoseconds: the same clock in every process, so that a
// driver's launch time and a program's own time stamps can be compared.
#pragma once

#include <time.h>

namespace cb::bench {

inline long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace cb::bench
