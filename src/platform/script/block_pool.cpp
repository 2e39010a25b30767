/*
 * Serves blocks of 1 to kLargestPooled bytes from per-class free lists or carved from 64 KiB
 * malloc chunks, and all other sizes (every size under a sanitizer) from malloc. Give and Resize
 * need the size given to Take, since the class comes from it.
 */
#include "platform/script/block_pool.h"

#include <cstdlib>
#include <cstring>

namespace cb::platform {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

}  // namespace

BlockPool::~BlockPool() {
  // Only the chunks are freed here; larger blocks still out are not.
  for (void* chunk : chunks_) std::free(chunk);
}

bool BlockPool::Pooled(std::size_t size) {
  return kPooling && size > 0 && size <= kLargestPooled;
}

void* BlockPool::Take(std::size_t size) {
  // Size 0 asks malloc for 1 byte, so that null means only that memory ran out.
  if (!Pooled(size)) return std::malloc(size == 0 ? 1 : size);
  const std::size_t index = ClassOf(size);
  if (FreeBlock* block = free_[index]) {
    free_[index] = block->next;
    return block;
  }
  // Size 17 is class 2, a 32-byte block; carving in multiples of 16 keeps each block 16-byte
  // aligned within its chunk.
  const std::size_t bytes = index * kGranule;
  if (left_ < bytes) {
    // The rest of the old chunk (less than one block of this size) is left.
    void* chunk = std::malloc(kChunkSize);
    if (chunk == nullptr) return nullptr;
    try {
      chunks_.push_back(chunk);
    } catch (...) {
      std::free(chunk);
      return nullptr;
    }
    next_ = static_cast<char*>(chunk);
    left_ = kChunkSize;
  }
  void* block = next_;
  next_ += bytes;
  left_ -= bytes;
  return block;
}

void BlockPool::Give(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (!Pooled(size)) {
    std::free(block);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  const std::size_t index = ClassOf(size);
  freed->next = free_[index];
  free_[index] = freed;
}

void* BlockPool::Resize(void* block, std::size_t oldSize, std::size_t newSize) {
  // The same class means the block already holds newSize bytes.
  if (Pooled(oldSize) && Pooled(newSize) && ClassOf(oldSize) == ClassOf(newSize)) return block;
  if (!Pooled(oldSize) && !Pooled(newSize)) return std::realloc(block, newSize == 0 ? 1 : newSize);
  void* moved = Take(newSize);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
  Give(block, oldSize);
  return moved;
}

}  // namespace cb::platform
