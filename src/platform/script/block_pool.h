// The memory of one script engine: small blocks carved from large chunks
// and recycled through per-size free lists, large blocks from malloc. An
// engine makes and frees tens of thousands of small blocks in its short
// life (most of them while its built-in objects are set up and torn down);
// the general allocator's bookkeeping for them cost a quarter of a
// translation reply's reading. Small blocks all go back when the pool does;
// large ones must be given back one by one.
//
// Not thread-safe: one engine, one thread at a time. Under the sanitizers
// every block comes from malloc, so that they keep seeing each one.
#pragma once

#include <cstddef>
#include <vector>

namespace cb::platform {

class BlockPool {
 public:
  BlockPool() = default;
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // A block of at least `size` bytes, aligned for any object; null when
  // memory runs out.
  void* Take(std::size_t size);
  // Gives back a block that Take(size) returned, with that same size.
  void Give(void* block, std::size_t size);
  // The block (of `oldSize`, from Take) made `newSize` bytes long, its
  // first bytes kept: the same block when it already fits the new size's
  // class, else a new one; null when memory runs out, the old block then
  // still being the caller's.
  void* Resize(void* block, std::size_t oldSize, std::size_t newSize);

  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kLargestPooled = 1024;

 private:
  static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }
  static bool Pooled(std::size_t size);

  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr std::size_t kClasses = kLargestPooled / kGranule + 1;
  static constexpr std::size_t kChunkSize = 64 * 1024;

  FreeBlock* free_[kClasses] = {};
  std::vector<void*> chunks_;
  char* next_ = nullptr;  // unused rest of the newest chunk
  std::size_t left_ = 0;
};

}  // namespace cb::platform
