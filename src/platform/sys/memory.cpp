#include "platform/sys/memory.h"

#include <malloc.h>

namespace cb::platform {
namespace {

constexpr int kLargeBlockBytes = 128 * 1024;
constexpr int kArenas = 2;

}  // namespace

void ShareAllocatorArenas() {
  // A fixed threshold also stops glibc raising it after each large free,
  // which would put the next megabyte blocks into the arenas again.
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  mallopt(M_ARENA_MAX, kArenas);
}

}  // namespace cb::platform
