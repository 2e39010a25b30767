/*
 * Tests the card picture cache with makers that count their calls, so a test can tell a cache hit
 * from a miss, and with the cache's kept count and image bytes. The cases cover repeated requests,
 * a difference in bytes or fit, the smallest-file limit, the byte limit with least-recently-used
 * eviction, Clear, and four threads asking at once.
 */
#include "app/card_picture_store.h"

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace cb {
namespace {

// 4096 bytes, above the 1024-byte smallest size of every limit used here, so files of this default
// length can be kept.
constexpr std::size_t kBig = 4096;

// Bytes stand for a file; the pictures are made by the counting maker, so a
// test sees exactly when the cache asks for a picture to be made.
Bytes FileOf(char fill, std::size_t length = kBig) { return Bytes(std::string(length, fill)); }

// Counts its calls and returns a new ARGB32 picture of `size`, which takes 4 bytes a pixel: 10 x
// 10 is 400 bytes.
struct Maker {
  int calls = 0;
  QSize size{10, 10};
  platform::Picture operator()() {
    ++calls;
    return std::make_shared<const QImage>(size, QImage::Format_ARGB32);
  }
};

// Files of 1024 bytes and up may be kept, within 1000 image bytes: two 10 x 10 pictures (800
// bytes) fit, but three (1200 bytes) do not.
CardPictureStoreLimits SmallLimits() { return {.smallestBytes = 1024, .keptImageBytes = 1000}; }

const platform::PictureFit kCard{QSize(190, 140), 1.0};

TEST(CardPictureStoreTest, TheSameBytesForTheSameFitAreMadeOnce) {
  CardPictureStore cache(SmallLimits());
  Maker maker;
  const platform::Picture first = cache.Get(FileOf('a'), kCard, std::ref(maker));
  const platform::Picture again = cache.Get(FileOf('a'), kCard, std::ref(maker));
  EXPECT_EQ(maker.calls, 1);
  // A hit hands back the same shared picture, not a newly made one.
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(cache.keptCount(), 1);
  EXPECT_EQ(cache.keptImageBytes(), 400);
}

TEST(CardPictureStoreTest, AnythingThatDiffersIsMadeAgain) {
  const Bytes changedAtTheEnd(std::string(kBig - 1, 'a') + "b");
  // 4096 bytes, the same length as the default file, with only byte 2048 different.
  const Bytes changedInTheMiddle(std::string(kBig / 2, 'a') + "b" + std::string(kBig / 2 - 1, 'a'));
  struct Case {
    const char* name;
    Bytes bytes;
    platform::PictureFit fit;
  };
  const Case cases[] = {
      {"last byte changed", changedAtTheEnd, kCard},
      {"a middle byte changed", changedInTheMiddle, kCard},
      {"one byte longer", FileOf('a', kBig + 1), kCard},
      {"another box", FileOf('a'), {QSize(235, 359), 1.0}},
      {"another screen ratio", FileOf('a'), {QSize(190, 140), 2.0}},
      {"another way of filling the box", FileOf('a'), {QSize(190, 140), 1.0, Qt::KeepAspectRatio}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new store, large enough that nothing is evicted, so the second make can
    // only come from the difference.
    CardPictureStore cache({.smallestBytes = 1024, .keptImageBytes = 100000});
    Maker maker;
    cache.Get(FileOf('a'), kCard, std::ref(maker));
    cache.Get(c.bytes, c.fit, std::ref(maker));
    EXPECT_EQ(maker.calls, 2);
  }
}

TEST(CardPictureStoreTest, SmallFilesAndEmptyPicturesAreNeverKept) {
  CardPictureStore cache(SmallLimits());
  Maker maker;
  // 1023 bytes, one under smallestBytes, so each request makes the picture again.
  cache.Get(FileOf('s', 1023), kCard, std::ref(maker));
  cache.Get(FileOf('s', 1023), kCard, std::ref(maker));
  EXPECT_EQ(maker.calls, 2);
  int emptyCalls = 0;
  const auto none = [&] {
    ++emptyCalls;
    return platform::Picture();
  };
  // A null picture is returned and not kept, so the second request calls the maker again.
  EXPECT_FALSE(cache.Get(FileOf('e'), kCard, none));
  EXPECT_FALSE(cache.Get(FileOf('e'), kCard, none));
  EXPECT_EQ(emptyCalls, 2);
  EXPECT_EQ(cache.keptCount(), 0);
}

TEST(CardPictureStoreTest, TheLeastRecentlyUsedGoFirstAndNothingTooBigIsKept) {
  CardPictureStore cache(SmallLimits());  // 1000 bytes: two 10 x 10 pictures
  Maker maker;
  cache.Get(FileOf('a'), kCard, std::ref(maker));
  cache.Get(FileOf('b'), kCard, std::ref(maker));
  cache.Get(FileOf('a'), kCard, std::ref(maker));  // a used last
  cache.Get(FileOf('c'), kCard, std::ref(maker));  // b goes
  EXPECT_EQ(maker.calls, 3);
  EXPECT_EQ(cache.keptCount(), 2);
  EXPECT_LE(cache.keptImageBytes(), 1000);
  cache.Get(FileOf('a'), kCard, std::ref(maker));
  EXPECT_EQ(maker.calls, 3);
  cache.Get(FileOf('b'), kCard, std::ref(maker));
  EXPECT_EQ(maker.calls, 4);

  Maker big;
  big.size = QSize(100, 100);  // 40000 bytes, more than the whole store
  cache.Get(FileOf('z'), kCard, std::ref(big));
  cache.Get(FileOf('z'), kCard, std::ref(big));
  // Too big to keep, so it is made on each request, and the two pictures kept before remain.
  EXPECT_EQ(big.calls, 2);
  EXPECT_EQ(cache.keptCount(), 2);

  cache.Clear();
  EXPECT_EQ(cache.keptCount(), 0);
  EXPECT_EQ(cache.keptImageBytes(), 0);
}

TEST(CardPictureStoreTest, ThreadsAskingAtOnceAllGetThePicture) {
  CardPictureStore cache({.smallestBytes = 1024, .keptImageBytes = 1 << 20});
  std::atomic<int> made{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Eight files, and each thread starts at a different one: for thread 1, i = 7 wraps round
        // to 'a'.
        const char fill = static_cast<char>('a' + (i + t) % 8);
        const platform::Picture p = cache.Get(FileOf(fill), kCard, [&] {
          ++made;
          QImage image(4, 4, QImage::Format_ARGB32);
          // Each picture's pixels hold its own file's fill, so a picture handed back for the wrong
          // file fails the check below.
          image.fill(static_cast<uint>(fill));
          return std::make_shared<const QImage>(std::move(image));
        });
        if (!p || p->pixel(0, 0) != static_cast<QRgb>(fill)) ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Only a lower bound: each of the eight files is made at least once.
  EXPECT_GE(made.load(), 8);
  // Eight pictures of 4 x 4 x 4 = 64 bytes are 512 bytes in all, well within 1 MiB, so every one
  // is kept.
  EXPECT_EQ(cache.keptCount(), 8);
}

}  // namespace
}  // namespace cb
