// The allocator's settings, seen in what the process holds: a megabyte
// block freed after a larger one goes back to the system.
#include "platform/sys/memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace cb::platform {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;  // the sanitizer's allocator stands in for the C library's
#else
constexpr bool kOwnAllocator = false;
#endif

char* Touched(std::size_t bytes) {
  auto* block = static_cast<char*>(std::malloc(bytes));
  std::memset(block, 1, bytes);
  return block;
}

TEST(Allocator, AMegabyteBlockFreedAfterALargerOneLeavesTheHeap) {
  if (kOwnAllocator) GTEST_SKIP() << "a sanitizer's allocator";
  ShareAllocatorArenas();
  // By default glibc raises its threshold to the size of a large block
  // freed, and the megabyte blocks after it stay in the heap when freed.
  std::free(Touched(std::size_t{8} << 20));
  const std::size_t before = mallinfo2().hblkhd;
  char* block = Touched(std::size_t{1} << 20);
  EXPECT_GE(mallinfo2().hblkhd, before + (std::size_t{1} << 20)) << "given pages of its own";
  std::free(block);
  EXPECT_EQ(mallinfo2().hblkhd, before) << "and they went back";
}

}  // namespace
}  // namespace cb::platform
