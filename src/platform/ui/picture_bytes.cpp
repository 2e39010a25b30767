/*
 * Turns a decoded picture into a flat byte form, eight 32-bit header words followed by its
 * scanlines, and turns that form back into a picture. PictureToBytes first converts any format
 * outside the kept set to 32-bit, so every stored format has a known bits per pixel.
 * PictureFromBytes rebuilds a picture only when every header field and the total length agree with
 * what LineBytes computes from width and format. MostPictureBytes bounds the stored size for a
 * fit, so a caller can size its reads before any picture exists.
 */
#include "platform/ui/picture_bytes.h"

#include <QtMath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace cb::platform {
namespace {

constexpr std::uint32_t kMagic = 0x58504243;  // "CBPX" on a little-endian machine
constexpr std::uint32_t kVersion = 1;
constexpr int kFields = 8;
constexpr std::size_t kHeaderBytes = kFields * sizeof(std::uint32_t);
// The ratio is stored as a whole number of millionths: 1.25 is stored as 1250000, and
// kLargestRatio caps it at 16.
constexpr std::uint32_t kRatioUnit = 1'000'000;
constexpr std::uint32_t kLargestRatio = 16 * kRatioUnit;

// Indexes of the header words. The last word is written as 0 and must read back as 0.
enum Field { kMagicAt, kVersionAt, kWidthAt, kHeightAt, kLineAt, kFormatAt, kRatioAt, kZeroAt };

// The formats decoders and smooth scaling give, none with a colour table;
// 0 for the rest.
int BitsPerPixel(std::uint32_t format) {
  // A result of 0 means the format is converted before storing and refused when reading.
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return 32;
    case QImage::Format_RGB888:
      return 24;
    case QImage::Format_Grayscale8:
      return 8;
    default:
      return 0;
  }
}

// The bytes per line QImage allocates: whole 32-bit words.
std::uint64_t LineBytes(std::uint32_t width, int bits) {
  // Example: 37 pixels at 24 bits is 888 bits; adding 31 and dividing by 32 gives 28 words, or 112
  // bytes. That is one padding byte past the 111 bytes of pixels.
  return (std::uint64_t{width} * static_cast<unsigned>(bits) + 31) / 32 * 4;
}

}  // namespace

Bytes PictureToBytes(const Picture& picture) {
  // Larger sides are refused here so that every stored picture passes the side check in
  // PictureFromBytes.
  if (!picture || picture->isNull() || picture->width() > kLargestStoredSide ||
      picture->height() > kLargestStoredSide)
    return {};
  const qreal ratio = picture->devicePixelRatio();
  // The negated test also refuses a NaN ratio. A ratio of exactly 16 is accepted.
  if (!(ratio > 0) || ratio * kRatioUnit > kLargestRatio) return {};
  QImage converted;
  const QImage* image = picture.get();
  // For example, RGB16 and Indexed8 come back as RGB32, and RGBA64 comes back as premultiplied
  // ARGB32.
  if (BitsPerPixel(static_cast<std::uint32_t>(image->format())) == 0) {
    converted = image->convertToFormat(image->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                : QImage::Format_RGB32);
    image = &converted;
  }
  const auto width = static_cast<std::uint32_t>(image->width());
  const auto height = static_cast<std::uint32_t>(image->height());
  const auto format = static_cast<std::uint32_t>(image->format());
  const std::uint64_t line = LineBytes(width, BitsPerPixel(format));
  std::uint32_t header[kFields] = {};
  header[kMagicAt] = kMagic;
  header[kVersionAt] = kVersion;
  header[kWidthAt] = width;
  header[kHeightAt] = height;
  // At most 8192 pixels of 32 bits gives 32768 bytes, which fits in a 32-bit word.
  header[kLineAt] = static_cast<std::uint32_t>(line);
  header[kFormatAt] = format;
  header[kRatioAt] = static_cast<std::uint32_t>(qRound(ratio * kRatioUnit));
  // The header words not set above are still zero from the brace initialisation.
  std::string bytes(kHeaderBytes + line * height, '\0');
  std::memcpy(bytes.data(), header, kHeaderBytes);
  // An image over someone else's buffer may have longer lines; the stored
  // form has QImage's own.
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(bytes.data() + kHeaderBytes + y * line, image->constScanLine(static_cast<int>(y)),
                line);
  return Bytes(std::move(bytes));
}

std::uint64_t MostPictureBytes(const PictureFit& fit) {
  std::uint64_t width = kLargestStoredSide;
  std::uint64_t height = kLargestStoredSide;
  // A covering fit may exceed its box, so it is bounded only by the largest stored picture: 8192
  // by 8192 at 4 bytes plus the header.
  if (fit.aspect != Qt::KeepAspectRatioByExpanding) {
    // Rounded up, where the decoder rounds: never below what it makes.
    const qreal ratio = fit.devicePixelRatio > 0 ? fit.devicePixelRatio : 1.0;
    const auto side = [ratio](int logical) {
      // Example: a box of 190 by 140 at ratio 1.5 gives 285 by 210, so the bound is 239400 bytes
      // plus 32 for the header. An empty side still counts as one pixel.
      return static_cast<std::uint64_t>(std::clamp(qCeil(std::max(logical, 1) * ratio), 1, kLargestStoredSide));
    };
    width = side(fit.box.width());
    height = side(fit.box.height());
  }
  return kHeaderBytes + width * height * 4;
}

Picture PictureFromBytes(const Bytes& bytes) {
  // This check comes first so that the subtraction at the length check below cannot wrap.
  if (bytes.size() < kHeaderBytes) return {};
  std::uint32_t header[kFields];
  // The header is copied out rather than read in place, so the bytes need no particular alignment.
  std::memcpy(header, bytes.data(), kHeaderBytes);
  const std::uint32_t width = header[kWidthAt];
  const std::uint32_t height = header[kHeightAt];
  const int bits = BitsPerPixel(header[kFormatAt]);
  // Every bound is checked before anything is allocated. A claimed height of 0xFFFFFFFF fails the
  // side check and never reaches line times height.
  if (header[kMagicAt] != kMagic || header[kVersionAt] != kVersion || header[kZeroAt] != 0 ||
      bits == 0 || width == 0 || height == 0 || width > kLargestStoredSide ||
      height > kLargestStoredSide || header[kRatioAt] == 0 || header[kRatioAt] > kLargestRatio)
    return {};
  const std::uint64_t line = LineBytes(width, bits);
  // Both a missing byte and a trailing extra byte refuse the data. Both sides are bounded by 8192,
  // so the product cannot overflow.
  if (header[kLineAt] != line || bytes.size() - kHeaderBytes != line * height) return {};
  QImage image(static_cast<int>(width), static_cast<int>(height),
               static_cast<QImage::Format>(header[kFormatAt]));
  // Out of memory gives a null image.
  if (image.isNull() || static_cast<std::uint64_t>(image.bytesPerLine()) != line) return {};
  std::memcpy(image.bits(), bytes.data() + kHeaderBytes, line * height);
  // The ratio comes back from millionths: 2000000 becomes 2.0.
  image.setDevicePixelRatio(static_cast<qreal>(header[kRatioAt]) / kRatioUnit);
  return std::make_shared<const QImage>(std::move(image));
}

}  // namespace cb::platform
