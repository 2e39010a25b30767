/*
 * Checks that pictures come back from PictureToBytes and PictureFromBytes with the same size,
 * format, ratio and pixels. Pictures in formats outside the kept set come back converted to
 * 32-bit. No picture, or one that is too large, gives no bytes. Damaged header fields, cut or
 * lengthened bytes, and random bit flips give either no picture or only a picture whose byte count
 * the data matches exactly.
 */
#include "platform/ui/picture_bytes.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>
#include <random>

#include "testing/qt_test_support.h"

namespace cb::platform {
namespace {

using testing_support::EncodeImage;

// A picture of detail and, when asked, varying alpha, so that any shifted
// or dropped byte shows.
QImage Detailed(int width, int height, bool alpha) {
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // The fixed seed makes every run draw the same picture. The generator fills the blue channel
  // with values that change from pixel to pixel.
  std::uint32_t seed = 99;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // Alpha varies along the diagonals when asked for; otherwise the picture is opaque.
      image.setPixel(x, y, qRgba(x * 7, y * 5, static_cast<int>(seed >> 24), alpha ? (x + y) % 256 : 255));
    }
  return image;
}

// Same size, format, ratio and every pixel.
void ExpectSamePicture(const Picture& got, const QImage& expected) {
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), expected.size());
  EXPECT_EQ(got->format(), expected.format());
  EXPECT_EQ(got->devicePixelRatio(), expected.devicePixelRatio());
  // QImage's operator== compares every pixel.
  EXPECT_TRUE(*got == expected);
}

TEST(PictureBytesTest, DecodedPicturesComeBackPixelForPixel) {
  struct Case {
    const char* name;
    Bytes file;
    PictureFit fit;
  };
  const Bytes jpeg = EncodeImage(Detailed(600, 450, false), "JPG");
  const Bytes png = EncodeImage(Detailed(600, 450, true), "PNG");
  const Bytes greyJpeg =
      EncodeImage(Detailed(300, 200, false).convertToFormat(QImage::Format_Grayscale8), "JPG");
  // Lines of 37 pixels at 3 bytes take 111 bytes, but are stored as 112 with one padding byte.
  const Bytes oddWidth = EncodeImage(Detailed(37, 11, false).convertToFormat(QImage::Format_RGB888), "PNG");
  const QSize card(190, 140);
  const Case cases[] = {
      {"JPEG scaled while decoded, ratio 1", jpeg, {card, 1.0}},
      {"JPEG scaled while decoded, ratio 2", jpeg, {card, 2.0}},
      {"JPEG whole, ratio 1.25", jpeg, {QSize(600, 450), 1.25}},
      {"PNG with alpha, scaled, ratio 1", png, {card, 1.0}},
      {"PNG with alpha, scaled, ratio 2", png, {card, 2.0, Qt::KeepAspectRatio}},
      {"PNG with alpha whole", png, {QSize(600, 450), 1.0}},
      {"grey JPEG", greyJpeg, {card, 1.0}},
      {"24-bit lines not a multiple of 4 bytes", oddWidth, {QSize(37, 11), 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture decoded = LoadImageEx(c.file, c.fit);
    ASSERT_TRUE(decoded);
    const Bytes bytes = PictureToBytes(decoded);
    ExpectSamePicture(PictureFromBytes(bytes), *decoded);
  }
}

TEST(PictureBytesTest, OtherFormatsComeBackAs32BitPixels) {
  struct Case {
    QImage::Format from;
    QImage::Format to;
  };
  const Case cases[] = {
      {QImage::Format_RGB16, QImage::Format_RGB32},
      {QImage::Format_Indexed8, QImage::Format_RGB32},
      {QImage::Format_RGBA64, QImage::Format_ARGB32_Premultiplied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // Alpha is drawn only when the expected format keeps it, so the RGBA64 case has alpha to carry
    // through.
    const QImage source = Detailed(20, 10, c.to != QImage::Format_RGB32).convertToFormat(c.from);
    const Picture back = PictureFromBytes(PictureToBytes(std::make_shared<const QImage>(source)));
    ExpectSamePicture(back, source.convertToFormat(c.to));
  }
}

TEST(PictureBytesTest, NothingToStoreGivesNoBytes) {
  EXPECT_TRUE(PictureToBytes(nullptr).empty());
  EXPECT_TRUE(PictureToBytes(std::make_shared<const QImage>()).empty());
  // One pixel past the largest stored side is refused.
  EXPECT_TRUE(PictureToBytes(std::make_shared<const QImage>(kLargestStoredSide + 1, 1,
                                                            QImage::Format_Grayscale8))
                  .empty());
}

class PictureBytesDamageTest : public testing::Test {
 protected:
  static Bytes Valid() {
    // A 9 by 5 ARGB32 picture has 36-byte lines, so the valid bytes are 32 plus 180.
    QImage image = Detailed(9, 5, true);
    image.setDevicePixelRatio(2.0);
    return PictureToBytes(std::make_shared<const QImage>(image));
  }
  static Bytes WithField(int field, std::uint32_t value) {
    std::string bytes = Valid().bytes();
    // Header field n lies at byte 4n.
    std::memcpy(bytes.data() + field * 4, &value, 4);
    return Bytes(std::move(bytes));
  }
};

TEST_F(PictureBytesDamageTest, AHeaderThatDoesNotFitGivesNoPicture) {
  ASSERT_TRUE(PictureFromBytes(Valid()));
  struct Case {
    const char* name;
    int field;
    std::uint32_t value;
  };
  // Changing width to 10 makes the computed 40-byte line disagree with the stored 36. Changing
  // height to 6 makes the data length disagree. The format cases fail because BitsPerPixel gives 0
  // for them.
  const Case cases[] = {
      {"magic", 0, 0x12345678},
      {"version", 1, 2},
      {"width 0", 2, 0},
      {"width one more", 2, 10},
      {"width past the largest", 2, kLargestStoredSide + 1},
      {"height 0", 3, 0},
      {"height one more", 3, 6},
      {"height huge", 3, 0xFFFFFFFF},
      {"bytes per line one word more", 4, 40},
      {"bytes per line one word less", 4, 32},
      {"invalid format", 5, QImage::Format_Invalid},
      {"format with a colour table", 5, QImage::Format_Indexed8},
      {"16-bit format of the same size", 5, QImage::Format_RGB16},
      {"format number out of range", 5, 9999},
      {"ratio 0", 6, 0},
      {"ratio past 16", 6, 16'000'001},
      {"last field set", 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(PictureFromBytes(WithField(c.field, c.value)));
  }
}

TEST_F(PictureBytesDamageTest, CutOrFlippedBytesNeverCrash) {
  const Bytes valid = Valid();
  // Every prefix is tried, from empty up to one byte short.
  for (std::size_t length = 0; length < valid.size(); ++length)
    EXPECT_FALSE(PictureFromBytes(Bytes(valid.view().substr(0, length)))) << length;
  EXPECT_FALSE(PictureFromBytes(Bytes(valid.bytes() + "x")));

  // Random flips: a picture may come back (pixels carry no checksum; the
  // store has one), but only one its bytes describe exactly.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = valid.bytes();
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      // Mostly in the header, where the checks are.
      const std::size_t at = random() % 2 ? random() % 32 : random() % bytes.size();
      bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 << (random() % 8)));
    }
    if (const Picture back = PictureFromBytes(Bytes(bytes))) {
      // Any picture that comes back must have exactly as many pixel bytes as follow the 32-byte
      // header.
      EXPECT_EQ(static_cast<std::size_t>(back->sizeInBytes()) + 32, bytes.size());
    }
  }
}

}  // namespace
}  // namespace cb::platform
