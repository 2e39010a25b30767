// For the Qt layer's tests: encoded images, headers that claim a size their
// data does not have, font blocks, and the process's peak memory.
#pragma once

#include <sys/resource.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <string>

#include "base/types.h"

namespace cb::platform::testing_support {

inline Bytes EncodeImage(const QImage& image, const char* format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

// The picture as JPEG file bytes at the given quality (-1: the writer's own).
inline std::string JpegBytes(const QImage& image, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(image)) return {};
  return data.toStdString();
}

inline QImage Solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A small JPEG whose frame header claims width x height; its scan data is
// that of the small picture, so a decoder that believes the header reads far
// past the data.
inline Bytes JpegClaiming(int width, int height) {
  Bytes bytes = EncodeImage(Solid(16, 16, 0xFF808080), "JPG");
  std::string data(bytes.data(), bytes.size());
  for (std::size_t i = 0; i + 8 < data.size(); ++i) {
    const auto marker = static_cast<unsigned char>(data[i + 1]);
    if (static_cast<unsigned char>(data[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      data[i + 5] = static_cast<char>(height >> 8);
      data[i + 6] = static_cast<char>(height & 0xFF);
      data[i + 7] = static_cast<char>(width >> 8);
      data[i + 8] = static_cast<char>(width & 0xFF);
      break;
    }
  }
  return Bytes(data);
}

// An 84-byte font block: UTF-16LE face, then the pixel size and four zeros.
inline Bytes FontBlock(const std::u16string& face, std::int32_t size) {
  std::string block(84, '\0');
  for (std::size_t i = 0; i < face.size(); ++i) {
    block[2 * i] = static_cast<char>(face[i] & 0xFF);
    block[2 * i + 1] = static_cast<char>(face[i] >> 8);
  }
  for (int i = 0; i < 4; ++i) block[64 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return Bytes(block);
}

// The process's peak resident memory so far, in KiB.
inline long PeakResidentKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace cb::platform::testing_support
