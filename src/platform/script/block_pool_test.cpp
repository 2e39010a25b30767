#include "platform/script/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace cb::platform {
namespace {

struct Held {
  unsigned char* block;
  std::size_t size;
  unsigned char mark;
};

void Fill(const Held& h) { std::memset(h.block, h.mark, h.size); }
bool Intact(const Held& h) {
  for (std::size_t i = 0; i < h.size; ++i)
    if (h.block[i] != h.mark) return false;
  return true;
}

// Blocks of every size class and beyond, taken, given back and taken again
// in a random order: none may overlap another, and each is aligned.
TEST(BlockPool, LiveBlocksNeverOverlapThroughReuse) {
  BlockPool pool;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> sizeOf(1, 3000);
  std::vector<Held> held;
  unsigned char mark = 1;
  for (int round = 0; round < 20000; ++round) {
    if (!held.empty() && random() % 3 == 0) {
      const std::size_t at = random() % held.size();
      ASSERT_TRUE(Intact(held[at])) << "block of " << held[at].size << " overwritten";
      pool.Give(held[at].block, held[at].size);
      held[at] = held.back();
      held.pop_back();
    } else {
      const std::size_t size = sizeOf(random);
      Held fresh{static_cast<unsigned char*>(pool.Take(size)), size, mark++};
      ASSERT_NE(fresh.block, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fresh.block) % alignof(std::max_align_t), 0u);
      Fill(fresh);
      held.push_back(fresh);
      if (mark == 0) mark = 1;
    }
  }
  for (const Held& h : held) {
    EXPECT_TRUE(Intact(h));
    pool.Give(h.block, h.size);  // large blocks are the caller's to give back
  }
}

// Growing and shrinking keeps the bytes the two sizes share, within a size
// class, between classes, and between pooled and large blocks.
TEST(BlockPool, ResizeKeepsTheSharedBytes) {
  const std::size_t steps[] = {1, 16, 17, 100, 1024, 1025, 5000, 40, 2000, 3000, 8};
  BlockPool pool;
  std::size_t size = 8;
  auto* block = static_cast<unsigned char*>(pool.Take(size));
  for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
  for (std::size_t next : steps) {
    auto* moved = static_cast<unsigned char*>(pool.Resize(block, size, next));
    ASSERT_NE(moved, nullptr);
    const std::size_t kept = size < next ? size : next;
    for (std::size_t i = 0; i < kept; ++i)
      ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7 + 1)) << size << " -> " << next;
    for (std::size_t i = kept; i < next; ++i) moved[i] = static_cast<unsigned char>(i * 7 + 1);
    block = moved;
    size = next;
  }
  pool.Give(block, size);
}

}  // namespace
}  // namespace cb::platform
