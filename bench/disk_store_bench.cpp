// A picture fetched from the disk store against decoding it again: a noisy
// 5600 x 5600 JPEG (about 7 MB; the decoder reduces it by 8 on the way) made
// into the two sizes the program draws big pictures at, 359 x 235 (the card
// frame at ratio 1) and 380 x 280 (a card picture at ratio 2). The stored side
// is the whole way from file bytes to a picture: the key (a fingerprint of
// every byte of the file), the read, the checks and the copy into an image.
// The entries lie in the page cache, as they do after the first read of a
// run. Prints both sides and their ratio.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "bench/recording_reporter.h"
#include "files/disk_store.h"
#include "files/store_keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/picture_bytes.h"
#include "testing/temp_folder.h"

namespace {

using cb::platform::PictureFit;

constexpr int kSide = 5600;

// Smooth colour waves under per-pixel grain: the grain keeps the JPEG near
// the size of a photograph, about 7 MB.
cb::Bytes NoisyJpeg() {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  std::minstd_rand grain(2024);
  for (int y = 0; y < kSide; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double wave = std::sin(y * 0.0021);
    for (int x = 0; x < kSide; ++x) {
      const int noise = static_cast<int>(grain() % 41) - 20;
      const int base = 128 + static_cast<int>(80 * wave * std::cos(x * 0.0017));
      row[x] = qRgb(std::clamp(base + noise, 0, 255), std::clamp(255 - base + noise, 0, 255),
                    std::clamp(x / 22 + noise, 0, 255));
    }
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(75);
  writer.write(image);
  return cb::Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

const cb::Bytes& Jpeg() {
  static const cb::Bytes bytes = NoisyJpeg();
  return bytes;
}

struct Size {
  const char* name;
  PictureFit fit;
};
const Size kSizes[] = {
    {"359x235", {QSize(359, 235), 1.0}},
    {"380x280", {QSize(190, 140), 2.0}},
};

cb::Bytes KeyOf(const cb::Bytes& file, const PictureFit& fit) {
  return cb::PictureStoreKey(file.view(),
                             {fit.box.width(), fit.box.height(),
                              static_cast<int>(std::lround(fit.devicePixelRatio * 1000)),
                              static_cast<int>(fit.aspect)},
                             cb::platform::kPictureBytesForm);
}

void Decode(benchmark::State& state, const Size& size) {
  for (auto _ : state) {
    cb::platform::Picture picture = cb::platform::LoadImageEx(Jpeg(), size.fit);
    if (!picture) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(picture);
  }
}

void FromStore(benchmark::State& state, const Size& size) {
  cb::testsupport::TempFolder folder("cb-store-bench");
  cb::DiskStore store(folder.path().string());
  const cb::platform::Picture decoded = cb::platform::LoadImageEx(Jpeg(), size.fit);
  if (!store.Put(KeyOf(Jpeg(), size.fit), cb::platform::PictureToBytes(decoded))) {
    state.SkipWithError("not stored");
    return;
  }
  for (auto _ : state) {
    const std::optional<cb::Bytes> bytes = store.Get(KeyOf(Jpeg(), size.fit));
    cb::platform::Picture picture = bytes ? cb::platform::PictureFromBytes(*bytes) : nullptr;
    if (!picture || picture->size() != decoded->size()) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(picture);
  }
}

// The part of the stored side that grows with the file: the key.
void KeyOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(KeyOf(Jpeg(), kSizes[0].fit));
}


}  // namespace

int main(int argc, char** argv) {
  std::printf("making a noisy %dx%d JPEG...\n", kSide, kSide);
  std::printf("%.1f MB\n", static_cast<double>(Jpeg().size()) / 1e6);
  for (const Size& size : kSizes) {
    benchmark::RegisterBenchmark(("decode " + std::string(size.name)).c_str(), Decode, size)
        ->Unit(benchmark::kMillisecond)->Repetitions(3);
    benchmark::RegisterBenchmark(("store " + std::string(size.name)).c_str(), FromStore, size)
        ->Unit(benchmark::kMillisecond)->Repetitions(3);
  }
  benchmark::RegisterBenchmark("key", KeyOnly)->Unit(benchmark::kMillisecond)->Repetitions(3);
  benchmark::Initialize(&argc, argv);
  cb::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Size& size : kSizes) {
    const double decode = reporter.times["decode " + std::string(size.name)];
    const double stored = reporter.times["store " + std::string(size.name)];
    if (decode > 0 && stored > 0)
      std::printf("%s: decode %.2f ms, from the store %.3f ms (key %.3f ms of it), %.0fx faster\n",
                  size.name, decode / 1000, stored / 1000, reporter.times["key"] / 1000,
                  decode / stored);
  }
  benchmark::Shutdown();
  return 0;
}
