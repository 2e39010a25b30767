#include "platform/ui/picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "testing/qt_test_support.h"

namespace cb::platform {
namespace {

using testing_support::EncodeImage;
using testing_support::JpegClaiming;
using testing_support::PeakResidentKib;
using testing_support::Solid;

// A 5600 x 5600 JPEG of fine detail, made from a grey picture (31 MB) so that
// making it raises the peak memory less than decoding it whole would (125 MB).
const Bytes& RealHugeJpeg() {
  static const Bytes bytes = [] {
    QImage image(5600, 5600, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
      uchar* line = image.scanLine(y);
      for (int x = 0; x < image.width(); ++x) line[x] = static_cast<uchar>((x ^ y) & 0xFF);
    }
    return EncodeImage(image, "JPG");
  }();
  return bytes;
}

struct FitCase {
  const char* name;
  std::function<Bytes()> bytes;
  PictureFit fit;
  QSize expected;  // empty: no picture
};

TEST(LoadImageExTest, DecodesCommonFormatsAndRefusesTheRest) {
  for (const char* format : {"JPG", "PNG", "BMP"}) {
    Picture p = LoadImageEx(EncodeImage(Solid(7, 5, 0xFF336699), format));
    ASSERT_TRUE(p) << format;
    EXPECT_EQ(p->size(), QSize(7, 5)) << format;
  }
  EXPECT_FALSE(LoadImageEx(Bytes()));
  EXPECT_FALSE(LoadImageEx(Bytes(std::string_view("not a picture at all"))));
}

TEST(BoundedPictureTest, KeptNoLargerThanTheFitNeeds) {
  const QSize card(190, 140);
  const FitCase cases[] = {
      {"real 5600 stretched", RealHugeJpeg, {card, 1.0}, QSize(190, 140)},
      {"real 5600 at ratio 2", RealHugeJpeg, {card, 2.0}, QSize(380, 280)},
      {"real 5600 aspect kept", RealHugeJpeg, {card, 1.0, Qt::KeepAspectRatio}, QSize(140, 140)},
      {"real 5600 covering", RealHugeJpeg, {card, 1.0, Qt::KeepAspectRatioByExpanding},
       QSize(190, 190)},
      {"claims 5600", [] { return JpegClaiming(5600, 5600); }, {card, 1.0}, QSize(190, 140)},
      {"claims 40000", [] { return JpegClaiming(40000, 40000); }, {card, 1.0}, QSize()},
      {"claims 65000", [] { return JpegClaiming(65000, 65000); }, {card, 1.0}, QSize()},
      {"small never enlarged", [] { return EncodeImage(Solid(100, 80, 0xFF112233), "PNG"); },
       {card, 2.0}, QSize(100, 80)},
      {"one side larger", [] { return EncodeImage(Solid(600, 50, 0xFF112233), "PNG"); },
       {card, 1.0}, QSize(190, 50)},
      {"PNG decoded whole then scaled",
       [] { return EncodeImage(Solid(2000, 2000, 0xFF112233), "PNG"); }, {card, 1.0},
       QSize(190, 140)},
      {"PNG too big to decode whole",
       [] { return EncodeImage(Solid(3000, 3000, 0xFF112233), "PNG"); }, {card, 1.0}, QSize()},
      {"empty bytes", [] { return Bytes(); }, {card, 1.0}, QSize()},
      {"not a picture", [] { return Bytes(std::string_view("GIF89a nonsense")); }, {card, 1.0},
       QSize()},
      {"empty box", [] { return EncodeImage(Solid(10, 10, 0xFF112233), "PNG"); },
       {QSize(), 1.0}, QSize()},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = LoadImageEx(c.bytes(), c.fit);
    if (c.expected.isEmpty()) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->size(), c.expected);
    EXPECT_EQ(p->devicePixelRatio(), c.fit.devicePixelRatio);
  }
}

// Reads the bytes in pieces of at most `piece`, as a file would hand them
// over; with `failAt`, a read error once that many have been given.
PictureBytesReader PiecesOf(const Bytes& bytes, qint64 piece, qint64 failAt = -1) {
  auto at = std::make_shared<qint64>(0);
  return [bytes, piece, failAt, at](char* into, qint64 most) -> qint64 {
    if (failAt >= 0 && *at >= failAt) return -1;
    const qint64 end = failAt >= 0 ? std::min<qint64>(failAt, static_cast<qint64>(bytes.size()))
                                   : static_cast<qint64>(bytes.size());
    const qint64 n = std::min({most, piece, end - *at});
    std::memcpy(into, bytes.data() + *at, static_cast<std::size_t>(n));
    *at += n;
    return n;
  };
}

// Bytes read as they are decoded give the picture the whole bytes give:
// JPEG (decoded as it is read, even when the reads are tiny), the formats
// read whole first, a huge JPEG bounded the same way, a cut or failing read
// as the cut bytes, and nothing for no bytes.
TEST(LoadImageExTest, ReadAsDecodedGivesWhatTheWholeBytesGive) {
  QImage gradient(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < gradient.height(); ++y)
    for (int x = 0; x < gradient.width(); ++x) gradient.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
  const Bytes jpeg = EncodeImage(gradient, "JPG");
  const PictureFit card{QSize(190, 140), 1.0};
  const PictureFit icon{QSize(96, 96), 2.0, Qt::KeepAspectRatio};
  const Bytes cut(jpeg.view().substr(0, jpeg.size() / 2));
  struct Case {
    const char* name;
    Bytes bytes;
    qint64 piece;
    PictureFit fit;
  };
  const Case cases[] = {
      {"jpeg", jpeg, 1 << 16, card},
      {"jpeg read a byte at a time", jpeg, 1, card},
      {"jpeg as an icon", jpeg, 4096, icon},
      {"png", EncodeImage(gradient, "PNG"), 1000, card},
      {"bmp", EncodeImage(gradient, "BMP"), 3, icon},
      {"huge jpeg", RealHugeJpeg(), 1 << 20, card},
      {"claims 65000", JpegClaiming(65000, 65000), 100, card},
      {"cut jpeg", cut, 512, card},
      {"two bytes", Bytes(std::string_view("\xFF\xD8")), 1, card},
      {"not a picture", Bytes(std::string_view("hello, this is not a picture")), 5, card},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture whole = LoadImageEx(c.bytes, c.fit);
    const Picture read = LoadImageEx(PiecesOf(c.bytes, c.piece), c.fit);
    ASSERT_EQ(static_cast<bool>(whole), static_cast<bool>(read));
    if (whole) {
      EXPECT_EQ(read->size(), whole->size());
      EXPECT_EQ(read->devicePixelRatio(), whole->devicePixelRatio());
      EXPECT_EQ(*read, *whole);
    }
  }
  const Picture failed = LoadImageEx(PiecesOf(jpeg, 512, static_cast<qint64>(cut.size())), card);
  const Picture wholeCut = LoadImageEx(cut, card);
  ASSERT_EQ(static_cast<bool>(failed), static_cast<bool>(wholeCut));
  if (failed) {
    EXPECT_EQ(*failed, *wholeCut);
  }
  EXPECT_FALSE(LoadImageEx(PiecesOf(Bytes(), 10), card));
  EXPECT_FALSE(LoadImageEx(PiecesOf(jpeg, 10, 0), card));
}

// A JPEG of fine colour detail, different for each seed.
Bytes NoisyJpeg(int width, int height, unsigned seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      image.setPixel(x, y, qRgb(static_cast<int>(seed >> 24), (x * 7 + y) & 0xFF, (y * 5) & 0xFF));
    }
  return EncodeImage(image, "JPG");
}

TEST(LoadImageExTest, ReducedJpegsMatchTheDecodersOwnReductionWhateverCameBefore) {
  // The picture as the decoder gives it when asked for the kept size
  // directly. Pictures of one decoded size, one after another on this
  // thread, must not show anything of the one before, also when cut short.
  const auto reference = [](const Bytes& bytes, const QSize& kept) {
    QByteArray data = QByteArray::fromRawData(bytes.view().data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(kept);
    return reader.read();
  };
  const Bytes first = NoisyJpeg(1600, 1200, 1);
  const Bytes second = NoisyJpeg(1600, 1200, 2);
  const Bytes secondCut(second.view().substr(0, second.size() / 3));
  QImage grey(1600, 1600, QImage::Format_Grayscale8);
  grey.fill(90);
  const PictureFit card{QSize(190, 140), 1.0};
  const PictureFit covering{QSize(190, 140), 1.0, Qt::KeepAspectRatioByExpanding};
  struct Case {
    const char* name;
    Bytes bytes;
    PictureFit fit;
  };
  const Case cases[] = {
      {"reduced by 8", first, card},
      {"another of the same size", second, card},
      {"the first again", first, covering},
      {"cut short after one of its size", secondCut, card},
      {"sides not multiples of the reduction", NoisyJpeg(1601, 1203, 3), card},
      {"reduced by 4", NoisyJpeg(800, 600, 4), card},
      {"reduced to exactly the kept size", NoisyJpeg(1520, 1120, 5), card},
      {"grey", EncodeImage(grey, "JPG"), card},
      {"the first after grey", first, card},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture got = LoadImageEx(c.bytes, c.fit);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, reference(c.bytes, got->size()));
  }
}

TEST(BoundedPictureTest, HugePicturesCostNoMoreThanTheirKeptSize) {
  // Made before measuring: only the decoding is measured.
  const Bytes real = RealHugeJpeg();
  const Bytes crafted = JpegClaiming(5600, 5600);
  NoteDrawnSide(359);
  const long before = PeakResidentKib();
  for (int i = 0; i < 3; ++i) {
    Picture a = LoadImageEx(real, {QSize(235, 359), 2.0});
    Picture b = LoadImageEx(crafted, {QSize(235, 359), 2.0});
    Picture c = LoadImageEx(real);  // bounded by the largest drawn side
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(c->size(), QSize(LargestDrawnSide(), LargestDrawnSide()) * LargestScreenRatio());
  }
  EXPECT_FALSE(LoadImageEx(JpegClaiming(65000, 65000)));
  EXPECT_FALSE(LoadImageEx(JpegClaiming(65000, 65000), {QSize(190, 140), 1.0}));
  // A whole decode of either would be 125 MB; the reduced decode is 3 MB.
  // The sanitizers' allocators hold freed blocks back for a while, so
  // resident memory only tells this in a plain build.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(PeakResidentKib() - before, 24 * 1024);
#else
  (void)before;
#endif
}

TEST(BoundedPictureTest, FitToBoxGivesTheDrawnSizeOnce) {
  const Picture big = std::make_shared<const QImage>(Solid(400, 200, 0xFF0000FF));
  struct Case {
    PictureFit fit;
    QSize expected;
  } const cases[] = {
      {{QSize(190, 140), 1.0}, QSize(190, 140)},
      {{QSize(190, 140), 2.0}, QSize(380, 280)},
      {{QSize(96, 96), 1.0, Qt::KeepAspectRatio}, QSize(96, 48)},
      {{QSize(96, 96), 1.5, Qt::KeepAspectRatio}, QSize(144, 72)},
      {{QSize(800, 800), 1.0, Qt::KeepAspectRatio}, QSize(800, 400)},
  };
  for (const Case& c : cases) {
    const Picture fitted = FitPictureToBox(big, c.fit);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->size(), c.expected);
    EXPECT_EQ(fitted->devicePixelRatio(), c.fit.devicePixelRatio);
    // Already the drawn size: the same picture, not a copy.
    EXPECT_EQ(FitPictureToBox(fitted, c.fit), fitted);
  }
  EXPECT_FALSE(FitPictureToBox({}, {QSize(10, 10), 1.0}));
  EXPECT_FALSE(FitPictureToBox(big, {QSize(), 1.0}));
}

// Half-transparent colours in a gradient, so that premultiplying shows.
QImage Translucent(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgba((x * 13) & 0xFF, (y * 7) & 0xFF, 200, (x + y * 3) & 0xFF));
  return image;
}

// The image painted over a patterned background, as a card list paints it.
QImage PaintedOver(const QImage& image) {
  QImage canvas(image.size() / image.devicePixelRatio(), QImage::Format_RGB32);
  canvas.fill(0xFF20A040);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(QPointF(0, 0), canvas.size()), image);
  return canvas;
}

TEST(PaintedFormTest, PicturesComeReadyToPaintAndPaintAsDecoded) {
  const QImage translucent = Translucent(190, 140);
  const QImage palette = Translucent(190, 140)
                             .convertToFormat(QImage::Format_RGB32)
                             .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  const PictureFit card{QSize(190, 140), 1.0};
  struct Case {
    const char* name;
    Bytes bytes;
    PictureFit fit;
    QImage::Format form;
  } const cases[] = {
      {"PNG with alpha at its drawn size", EncodeImage(translucent, "PNG"), card,
       QImage::Format_ARGB32_Premultiplied},
      {"PNG with alpha scaled down", EncodeImage(Translucent(380, 280), "PNG"), card,
       QImage::Format_ARGB32_Premultiplied},
      {"palette PNG", EncodeImage(palette, "PNG"), card, QImage::Format_RGB32},
      {"JPEG", EncodeImage(Solid(190, 140, 0xFF336699), "JPG"), card, QImage::Format_RGB32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture got = FitPictureToBox(LoadImageEx(c.bytes, c.fit), c.fit);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->format(), c.form);
    EXPECT_EQ(InPaintedForm(got), got);
    // The decoder's own image, fitted the way the list scaled it before.
    QImage decoded = QImage::fromData(QByteArray(c.bytes.data(), static_cast<qsizetype>(c.bytes.size())));
    if (decoded.size() != got->size())
      decoded = decoded.scaled(got->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(PaintedOver(*got), PaintedOver(decoded));
  }
  // A picture made elsewhere, already at its drawn size, is converted too.
  const Picture given = std::make_shared<const QImage>(translucent);
  const Picture fitted = FitPictureToBox(given, card);
  ASSERT_TRUE(fitted);
  EXPECT_NE(fitted, given);
  EXPECT_EQ(fitted->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(PaintedOver(*fitted), PaintedOver(translucent));
}

}  // namespace
}  // namespace cb::platform
