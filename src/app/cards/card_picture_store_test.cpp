#include "app/cards/card_picture_store.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/disk_store.h"
#include "files/read_file.h"
#include "platform/ui/picture_bytes.h"
#include "testing/qt_test_support.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb {
namespace {

constexpr std::size_t kBig = 4096;

// Bytes stand for a file; the pictures are made by the counting maker, so a
// test sees exactly when the cache asks for a picture to be made.
Bytes FileOf(char fill, std::size_t length = kBig) { return Bytes(std::string(length, fill)); }

struct Maker {
  int calls = 0;
  QSize size{10, 10};
  platform::Picture operator()() {
    ++calls;
    return std::make_shared<const QImage>(size, QImage::Format_ARGB32);
  }
};

CardPictureStoreLimits SmallLimits() { return {.smallestBytes = 1024, .keptImageBytes = 1000}; }

const platform::PictureFit kCard{QSize(190, 140), 1.0};

TEST(CardPictureStoreTest, TheSameBytesForTheSameFitAreMadeOnce) {
  CardPictureStore cache(SmallLimits());
  Maker maker;
  const platform::Picture first = cache.Get(FileOf('a'), kCard, std::ref(maker));
  const platform::Picture again = cache.Get(FileOf('a'), kCard, std::ref(maker));
  EXPECT_EQ(maker.calls, 1);
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(cache.keptCount(), 1);
  EXPECT_EQ(cache.keptImageBytes(), 400);
}

TEST(CardPictureStoreTest, AnythingThatDiffersIsMadeAgain) {
  const Bytes changedAtTheEnd(std::string(kBig - 1, 'a') + "b");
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
  cache.Get(FileOf('s', 1023), kCard, std::ref(maker));
  cache.Get(FileOf('s', 1023), kCard, std::ref(maker));
  EXPECT_EQ(maker.calls, 2);
  int emptyCalls = 0;
  const auto none = [&] {
    ++emptyCalls;
    return platform::Picture();
  };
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
        const char fill = static_cast<char>('a' + (i + t) % 8);
        const platform::Picture p = cache.Get(FileOf(fill), kCard, [&] {
          ++made;
          QImage image(4, 4, QImage::Format_ARGB32);
          image.fill(static_cast<uint>(fill));
          return std::make_shared<const QImage>(std::move(image));
        });
        if (!p || p->pixel(0, 0) != static_cast<QRgb>(fill)) ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(made.load(), 8);
  EXPECT_EQ(cache.keptCount(), 8);
}

// The store over a folder on disk, with real picture files: what a later run
// finds there, and what it must not.
class CardPictureStoreOnDiskTest : public testing::Test {
 protected:
  // A noisy JPEG (grain, as photographs have) of its own bytes for the seed.
  static std::string NoisyJpeg(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, qRgb((x * 255 / width + random.bounded(40)) & 0xFF,
                                  (y * 255 / height + random.bounded(40)) & 0xFF,
                                  random.bounded(256)));
    return platform::testing_support::JpegBytes(image, 95);
  }

  std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) const {
    return files.Write(name, bytes);
  }

  static Bytes Read(const std::filesystem::path& file) {
    return ReadWholeFile(LocalText(file.string()));
  }

  // One run of the program: its own store over the folder.
  CardPictureStoreLimits Run() const {
    return {.smallestBytes = 1024, .keptImageBytes = 1 << 20, .diskFolder = folder.string()};
  }

  // The picture as the card panel makes it, counting the decodes.
  platform::Picture Load(CardPictureStore& store, const Bytes& bytes,
                         const platform::PictureFit& fit = kFit) {
    return store.Get(bytes, fit, [&] {
      ++decodes;
      return platform::FitPictureToBox(platform::LoadImageEx(bytes, fit), fit);
    });
  }

  std::vector<std::filesystem::path> Entries() const {
    std::vector<std::filesystem::path> entries;
    if (!std::filesystem::exists(folder)) return entries;
    for (const auto& file : std::filesystem::directory_iterator(folder))
      if (DiskStore::IsEntryName(file.path().filename().string())) entries.push_back(file.path());
    return entries;
  }

  static inline const platform::PictureFit kFit{QSize(190, 140), 1.0};
  testsupport::TempFolder files{"cb-pictures"};
  testsupport::TempFolder cache{"cb-cache"};
  std::filesystem::path folder = cache.path() / "pictures";  // made by the first write
  int decodes = 0;
};

TEST_F(CardPictureStoreOnDiskTest, ALaterRunTakesThePictureFromDiskWithTheSamePixels) {
  const auto file = WriteFile("card.jpg", NoisyJpeg(640, 480, 1));
  platform::Picture decoded;
  {
    CardPictureStore first(Run());
    decoded = Load(first, Read(file));
  }
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decodes, 1);
  ASSERT_EQ(Entries().size(), 1u);

  CardPictureStore later(Run());
  const platform::Picture stored = Load(later, Read(file));
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(later.diskHits(), 1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, *decoded);  // size, format and every pixel
  EXPECT_EQ(stored->devicePixelRatio(), decoded->devicePixelRatio());
  // Then from memory: the disk is read once a run.
  Load(later, Read(file));
  EXPECT_EQ(later.diskHits(), 1);
}

TEST_F(CardPictureStoreOnDiskTest, DiskWritesWaitForTheirTurnAndMayNeverCome) {
  const auto file = WriteFile("card.jpg", NoisyJpeg(640, 480, 11));
  std::vector<std::function<void()>> writes;
  const CardPictureStore::LaterWrites later = [&](std::function<void()> write) { writes.push_back(std::move(write)); };
  platform::Picture decoded;
  {
    CardPictureStore first(Run(), later);
    decoded = Load(first, Read(file));
    ASSERT_TRUE(decoded);
    // Kept in memory at once; nothing written yet.
    Load(first, Read(file));
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_TRUE(Entries().empty());
    // Another run meanwhile finds nothing and decodes for itself.
    CardPictureStore meanwhile(Run(), [](std::function<void()>) {});
    Load(meanwhile, Read(file));
    EXPECT_EQ(decodes, 2);
  }
  // A write outlives the store that queued it.
  for (const auto& write : writes) write();
  ASSERT_EQ(Entries().size(), 1u);
  CardPictureStore after(Run());
  const platform::Picture stored = Load(after, Read(file));
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(after.diskHits(), 1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, *decoded);
}

TEST_F(CardPictureStoreOnDiskTest, AnEntryKeptInAnotherFormComesBackReadyToPaint) {
  const Bytes bytes = Read(WriteFile("card.png", std::string(4096, 'p')));
  QImage translucent(190, 140, QImage::Format_ARGB32);
  translucent.fill(qRgba(200, 100, 50, 128));
  {
    CardPictureStore first(Run());
    first.Get(bytes, kFit, [&] { return std::make_shared<const QImage>(translucent); });
  }
  CardPictureStore later(Run());
  const platform::Picture stored = later.Get(bytes, kFit, [] { return platform::Picture(); });
  EXPECT_EQ(later.diskHits(), 1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(*stored, translucent.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Whether a later run finds the first run's picture after the file changed.
TEST_F(CardPictureStoreOnDiskTest, OnlyTheSameContentDrawnTheSameWayIsFound) {
  const std::string original = NoisyJpeg(640, 480, 2);
  // The same size, another byte in the picture's data (not its header).
  std::string sameSize = original;
  sameSize[sameSize.size() / 2] = static_cast<char>(sameSize[sameSize.size() / 2] ^ 0x01);
  struct Case {
    const char* name;
    std::string secondContent;
    std::string secondName;
    bool keepTime;
    platform::PictureFit secondFit;
    bool found;
  };
  const Case cases[] = {
      {"the same file", original, "card.jpg", true, kFit, true},
      {"a copy under another name", original, "copy.jpg", false, kFit, true},
      {"another byte, same size and time", sameSize, "card.jpg", true, kFit, false},
      {"another size", original + std::string("\xFF\xD9"), "card.jpg", true, kFit, false},
      {"another picture", NoisyJpeg(640, 480, 3), "card.jpg", false, kFit, false},
      {"another box", original, "card.jpg", true, {QSize(96, 96), 1.0, Qt::KeepAspectRatio}, false},
      {"another screen ratio", original, "card.jpg", true, {QSize(190, 140), 2.0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    decodes = 0;
    const auto file = WriteFile("card.jpg", original);
    const auto time = std::filesystem::last_write_time(file);
    {
      CardPictureStore first(Run());
      Load(first, Read(file));
    }
    const auto second = WriteFile(c.secondName, c.secondContent);
    if (c.keepTime) std::filesystem::last_write_time(second, time);
    CardPictureStore later(Run());
    const platform::Picture picture = Load(later, Read(second), c.secondFit);
    EXPECT_TRUE(picture);
    EXPECT_EQ(later.diskHits(), c.found ? 1 : 0);
    EXPECT_EQ(decodes, c.found ? 1 : 2);
  }
}

// Entries damaged or not ours are never shown: the picture is decoded again
// and a good entry takes their place.
TEST_F(CardPictureStoreOnDiskTest, DamagedEntriesAreDecodedAgainAndReplaced) {
  const auto file = WriteFile("card.jpg", NoisyJpeg(640, 480, 4));
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"truncated", [](const std::filesystem::path& entry) {
         std::filesystem::resize_file(entry, std::filesystem::file_size(entry) / 2);
       }},
      {"a pixel changed", [](const std::filesystem::path& entry) {
         std::fstream stream(entry, std::ios::in | std::ios::out | std::ios::binary);
         stream.seekp(-10, std::ios::end);
         stream.put('\x5A');
       }},
      {"empty", [](const std::filesystem::path& entry) { std::filesystem::resize_file(entry, 0); }},
      {"another program's file", [](const std::filesystem::path& entry) {
         std::ofstream(entry, std::ios::binary | std::ios::trunc) << "P6\n1 1\n255\n\x01\x02\x03";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    decodes = 0;
    platform::Picture decoded;
    {
      CardPictureStore first(Run());
      decoded = Load(first, Read(file));
    }
    ASSERT_EQ(Entries().size(), 1u);
    c.damage(Entries().front());
    // The run after the damage decodes; the one after it finds the new entry.
    for (const int hits : {0, 1}) {
      CardPictureStore later(Run());
      const platform::Picture picture = Load(later, Read(file));
      EXPECT_EQ(later.diskHits(), hits);
      EXPECT_EQ(decodes, 2);
      ASSERT_TRUE(picture);
      EXPECT_EQ(*picture, *decoded);
    }
  }
}

TEST_F(CardPictureStoreOnDiskTest, FilesInTheFolderThatAreNotEntriesAreLeftAlone) {
  const auto file = WriteFile("card.jpg", NoisyJpeg(640, 480, 5));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "notes.txt") << "mine";
  {
    CardPictureStore first(Run());
    Load(first, Read(file));
  }
  CardPictureStore later(Run());
  Load(later, Read(file));
  EXPECT_EQ(later.diskHits(), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
}

// A cache folder that cannot be made (its parent is a file) leaves the
// pictures decoded as without one.
TEST_F(CardPictureStoreOnDiskTest, AFolderThatCannotBeMadeStillShowsEveryPicture) {
  const auto file = WriteFile("card.jpg", NoisyJpeg(640, 480, 6));
  cache.Write("blocked", "a file where the folder would go");
  CardPictureStoreLimits limits = Run();
  limits.diskFolder = (cache.path() / "blocked" / "pictures").string();
  const platform::Picture fresh = platform::FitPictureToBox(platform::LoadImageEx(Read(file), kFit), kFit);
  for (int run = 0; run < 2; ++run) {
    CardPictureStore store(limits);
    const platform::Picture picture = Load(store, Read(file));
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture, *fresh);
    EXPECT_EQ(store.diskHits(), 0);
  }
  EXPECT_EQ(decodes, 2);
}

TEST_F(CardPictureStoreOnDiskTest, TheFolderStaysWithinItsBoundLeastRecentlyUsedFirst) {
  CardPictureStoreLimits limits = Run();
  limits.keptImageBytes = 0;  // every picture from the disk or decoded
  // About 106 KB an entry: three fit in 350 KB, the fourth pushes the oldest out.
  limits.diskBytes = 350 << 10;
  std::vector<Bytes> pictures;
  for (int k = 0; k < 4; ++k)
    pictures.push_back(Read(WriteFile("card" + std::to_string(k) + ".jpg", NoisyJpeg(640, 480, 10 + k))));
  CardPictureStore store(limits);
  // Each entry older than the next by a second: the file system's clock may
  // give writes close together the same time.
  const auto start = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
  for (std::size_t k = 0; k + 1 < pictures.size(); ++k) {
    const auto before = Entries();
    Load(store, pictures[k]);
    for (const auto& entry : Entries())
      if (std::find(before.begin(), before.end(), entry) == before.end())
        std::filesystem::last_write_time(entry, start + std::chrono::seconds(k));
  }
  ASSERT_EQ(Entries().size(), 3u);
  Load(store, pictures.back());
  std::uint64_t total = 0;
  for (const auto& entry : Entries()) total += std::filesystem::file_size(entry);
  EXPECT_LE(total, limits.diskBytes);
  EXPECT_EQ(decodes, 4);
  Load(store, pictures[3]);  // the newest stays
  EXPECT_EQ(decodes, 4);
  Load(store, pictures[0]);  // the oldest went
  EXPECT_EQ(decodes, 5);
}

TEST_F(CardPictureStoreOnDiskTest, TwoRunsWritingAtOnceLeaveOnlyGoodEntries) {
  std::vector<Bytes> pictures;
  for (int k = 0; k < 6; ++k)
    pictures.push_back(Read(WriteFile("card" + std::to_string(k) + ".jpg", NoisyJpeg(320, 240, 20 + k))));
  std::vector<platform::Picture> fresh;
  for (const Bytes& bytes : pictures) fresh.push_back(platform::FitPictureToBox(platform::LoadImageEx(bytes, kFit), kFit));
  std::atomic<int> wrong{0};
  {
    CardPictureStore one(Run());
    CardPictureStore other(Run());
    std::vector<std::thread> writers;
    for (CardPictureStore* store : {&one, &other})
      writers.emplace_back([&, store] {
        for (std::size_t k = 0; k < pictures.size(); ++k) {
          const platform::Picture picture = store->Get(pictures[k], kFit, [&] {
            return platform::FitPictureToBox(platform::LoadImageEx(pictures[k], kFit), kFit);
          });
          if (!picture || *picture != *fresh[k]) ++wrong;
        }
      });
    for (std::thread& writer : writers) writer.join();
  }
  EXPECT_EQ(wrong.load(), 0);
  CardPictureStore later(Run());
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const platform::Picture picture = Load(later, pictures[k]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture, *fresh[k]);
  }
  EXPECT_EQ(later.diskHits(), static_cast<int>(pictures.size()));
  EXPECT_EQ(decodes, 0);
}

// By the file's path, as the card panel asks: a later run finds the picture
// by the file's content without reading it whole or decoding it, and an
// edited file of the same size and time is decoded again.
TEST_F(CardPictureStoreOnDiskTest, AFileIsFoundByItsContent) {
  const std::string original = NoisyJpeg(640, 480, 30);
  const auto file = WriteFile("card.jpg", original);
  const Text path = LocalText(file.string());
  const auto decode = [&](const platform::PictureData& data) {
    ++decodes;
    return platform::FitPictureToBox(platform::LoadImageEx(data, kFit), kFit);
  };
  platform::Picture decoded;
  {
    CardPictureStore first(Run());
    decoded = first.GetFile(path, kFit, decode);
  }
  ASSERT_TRUE(decoded);
  {
    CardPictureStore later(Run());
    const platform::Picture found = later.GetFile(path, kFit, decode);
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(later.diskHits(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, *decoded);
  }
  std::string edited = original;
  edited[edited.size() / 2] = static_cast<char>(edited[edited.size() / 2] ^ 0x10);
  const auto time = std::filesystem::last_write_time(file);
  WriteFile("card.jpg", edited);
  std::filesystem::last_write_time(file, time);
  CardPictureStore afterTheEdit(Run());
  EXPECT_TRUE(afterTheEdit.GetFile(path, kFit, decode));
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(afterTheEdit.diskHits(), 0);
  // What was decoded as it was read is kept under the print a later look-up
  // takes of the same file.
  {
    CardPictureStore third(Run());
    EXPECT_TRUE(third.GetFile(path, kFit, decode));
    EXPECT_EQ(decodes, 2);
    EXPECT_EQ(third.diskHits(), 1);
  }
  // A missing file is no picture, as its empty bytes are.
  EXPECT_FALSE(afterTheEdit.GetFile(LocalText((files.path() / "gone.jpg").string()), kFit, decode));
  EXPECT_FALSE(CardPictureStore::MakeFromFile(LocalText((files.path() / "gone.jpg").string()), decode));
}

// A file read whole and one decoded as it is read (over the whole-file
// bound) give the same picture and the same entry, whichever way made it.
TEST_F(CardPictureStoreOnDiskTest, FilesReadWholeOrAsDecodedShareTheirEntries) {
  const auto file = WriteFile("card.jpg", NoisyJpeg(640, 480, 31));
  const Text path = LocalText(file.string());
  const auto decode = [&](const platform::PictureData& data) {
    ++decodes;
    return platform::FitPictureToBox(platform::LoadImageEx(data, kFit), kFit);
  };
  CardPictureStoreLimits streamed = Run();
  streamed.wholeFileBytes = 100;
  platform::Picture whole, asRead;
  {
    CardPictureStore store(streamed);
    asRead = store.GetFile(path, kFit, decode);
  }
  {
    CardPictureStore store(Run());
    whole = store.GetFile(path, kFit, decode);
    EXPECT_EQ(store.diskHits(), 1) << "kept by the streamed decode, found by the whole read";
  }
  EXPECT_EQ(decodes, 1);
  ASSERT_TRUE(whole && asRead);
  EXPECT_EQ(*whole, *asRead);
  std::filesystem::remove_all(folder);
  {
    CardPictureStore store(Run());
    EXPECT_TRUE(store.GetFile(path, kFit, decode));
  }
  {
    CardPictureStore store(streamed);
    EXPECT_TRUE(store.GetFile(path, kFit, decode));
    EXPECT_EQ(store.diskHits(), 1) << "kept by the whole read, found by the print";
  }
  EXPECT_EQ(decodes, 2);
  const platform::Picture unstored = CardPictureStore::MakeFromFile(path, decode, 100);
  ASSERT_TRUE(unstored);
  EXPECT_EQ(*unstored, *whole);
}

}  // namespace
}  // namespace cb
