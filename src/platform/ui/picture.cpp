#include "platform/ui/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtMath>
#include <atomic>

namespace cb::platform {
namespace {

std::atomic<double> largestRatio{1.0};
std::atomic<int> largestSide{0};
// A bound no picture within the decode budget reaches.
constexpr int kUnboundedSide = 1 << 16;

qreal SaneRatio(qreal ratio) { return ratio > 0 ? ratio : 1.0; }

// A logical size in device pixels, at least one pixel each way.
QSize DeviceSize(const QSize& box, qreal ratio) {
  return QSize(qRound(box.width() * ratio), qRound(box.height() * ratio)).expandedTo(QSize(1, 1));
}

// The size a picture of that size is kept at for that bound: never larger
// than it is, and only as large as the way it is drawn needs.
QSize KeptSize(const QSize& full, const QSize& bound, Qt::AspectRatioMode aspect) {
  switch (aspect) {
    case Qt::IgnoreAspectRatio:
      return full.boundedTo(bound);
    case Qt::KeepAspectRatio:
      if (full.width() <= bound.width() && full.height() <= bound.height()) return full;
      return full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    case Qt::KeepAspectRatioByExpanding:
      if (full.width() <= bound.width() || full.height() <= bound.height()) return full;
      return full.scaled(bound, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
  }
  return full;
}

// What the decoder allocates on its way to the kept size. The JPEG decoder
// reduces by 1/2, 1/4 or 1/8 while decoding, as far as it can without going
// below the requested size; every other decoder makes the full picture first.
QSize DecodedSize(const QSize& full, const QSize& kept, bool reducesWhileDecoding) {
  if (!reducesWhileDecoding || kept == full) return full;
  for (int denominator : {8, 4, 2}) {
    const QSize reduced((full.width() + denominator - 1) / denominator,
                        (full.height() + denominator - 1) / denominator);
    if (reduced.width() >= kept.width() && reduced.height() >= kept.height()) return reduced;
  }
  return full;
}

qint64 ImageBytes(const QSize& size) {
  return qint64{size.width()} * size.height() * 4;
}

Picture Decode(const Bytes& imageBytes, const QSize& bound, Qt::AspectRatioMode aspect,
               qreal ratioCarried) {
  if (imageBytes.empty()) return {};
  QByteArray data =
      QByteArray::fromRawData(imageBytes.data(), static_cast<qsizetype>(imageBytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize full = reader.size();
  // Every format Qt reads here reports its size from the header; one that
  // does not cannot be bounded before it is decoded.
  if (!full.isValid() || full.isEmpty()) return {};
  const QSize kept = KeptSize(full, bound, aspect);
  const bool reduces = reader.format() == "jpeg" || reader.format() == "jpg";
  if (ImageBytes(DecodedSize(full, kept, reduces)) > kDecodeBudgetBytes) return {};
  if (reduces && kept != full) reader.setScaledSize(kept);
  QImage image;
  if (!reader.read(&image) || image.isNull()) return {};
  if (image.size() != kept)
    image = image.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image.setDevicePixelRatio(ratioCarried);
  return std::make_shared<const QImage>(std::move(image));
}

}  // namespace

Picture LoadImageEx(const Bytes& imageBytes) {
  const int largest = LargestDrawnSide();
  // Nothing drawn yet: as large as the decode budget allows.
  const QSize side = largest > 0 ? QSize(largest, largest) : QSize(kUnboundedSide, kUnboundedSide);
  return Decode(imageBytes, DeviceSize(side, LargestScreenRatio()),
                Qt::KeepAspectRatioByExpanding, 1.0);
}

Picture LoadImageEx(const Bytes& imageBytes, const PictureFit& fit) {
  const qreal ratio = SaneRatio(fit.devicePixelRatio);
  if (fit.box.isEmpty()) return {};
  return Decode(imageBytes, DeviceSize(fit.box, ratio), fit.aspect, ratio);
}

void DestroyImageEx(Picture& picture) { picture.reset(); }

Picture FitPictureToBox(const Picture& picture, const PictureFit& fit) {
  if (!picture || picture->isNull() || fit.box.isEmpty()) return {};
  const qreal ratio = SaneRatio(fit.devicePixelRatio);
  const QSize device = DeviceSize(fit.box, ratio);
  const QSize target = fit.aspect == Qt::IgnoreAspectRatio
                           ? device
                           : picture->size().scaled(device, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (picture->size() == target && picture->devicePixelRatio() == ratio) return picture;
  QImage fitted = picture->size() == target
                      ? *picture
                      : picture->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  fitted.setDevicePixelRatio(ratio);
  return std::make_shared<const QImage>(std::move(fitted));
}

void NoteScreenRatio(qreal devicePixelRatio) {
  const double ratio = SaneRatio(devicePixelRatio);
  double seen = largestRatio.load();
  while (ratio > seen && !largestRatio.compare_exchange_weak(seen, ratio)) {
  }
}

qreal LargestScreenRatio() { return largestRatio.load(); }

void NoteDrawnSide(int side) {
  int seen = largestSide.load();
  while (side > seen && !largestSide.compare_exchange_weak(seen, side)) {
  }
}

int LargestDrawnSide() { return largestSide.load(); }

}  // namespace cb::platform
