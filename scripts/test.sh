#!/usr/bin/env bash
# Builds and runs every test: the normal build, then AddressSanitizer+UBSan,
# then the threaded tests under ThreadSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# The sanitizer runtime's record of dynamically loaded modules' thread-local
# blocks goes stale here (Qt plugins and libcurl are loaded at run time), and
# the leak check at exit then reads a bogus block and dies ("Tracer caught
# signal 11") in tests that passed. Static thread-local storage is still
# scanned.
export ASAN_OPTIONS="intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The program ends without joining workers still blocked in a request (by
# design, so that closing is prompt): those threads are not leaks to report.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=0"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

status=0
for preset in dev asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" || status=1
done
exit $status
