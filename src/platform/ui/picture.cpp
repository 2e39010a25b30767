#include "platform/ui/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtMath>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>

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

// True when the decoded size is the picture's reduced exactly by 2, 4 or 8
// (its sides multiples of the reduction).
bool ReducedExactly(const QSize& full, const QSize& decoded) {
  for (int denominator : {8, 4, 2})
    if (decoded.width() * denominator == full.width() && decoded.height() * denominator == full.height())
      return true;
  return false;
}

// The decoding thread's own image for JPEGs reduced while decoded. The next
// picture of the same decoded size is decoded into the same pages: a fresh
// two-megabyte image costs hundreds of page faults, a few per cent of the
// decode itself. It goes when its thread does.
QImage& ReducedScratch() {
  thread_local QImage scratch;
  return scratch;
}

bool IsPaintedForm(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale8:
    case QImage::Format_Invalid:
      return true;
    default:
      return false;
  }
}

qint64 ImageBytes(const QSize& size) {
  return qint64{size.width()} * size.height() * 4;
}

// Decodes what the reader reads, bounded as LoadImageEx promises.
Picture Decode(QImageReader& reader, const QSize& bound, Qt::AspectRatioMode aspect, qreal ratioCarried) {
  const QSize full = reader.size();
  // Every format Qt reads here reports its size from the header; one that
  // does not cannot be bounded before it is decoded.
  if (!full.isValid() || full.isEmpty()) return {};
  const QSize kept = KeptSize(full, bound, aspect);
  const bool reduces = reader.format() == "jpeg" || reader.format() == "jpg";
  const QSize decoded = DecodedSize(full, kept, reduces);
  if (ImageBytes(decoded) > kDecodeBudgetBytes) return {};
  QImage image;
  if (reduces && kept != full && ReducedExactly(full, decoded)) {
    // Asked for exactly the reduced size, the decoder reduces and stops
    // there; the scaling to the kept size is then the same as it would do.
    reader.setScaledSize(decoded);
    QImage& scratch = ReducedScratch();
    if (!reader.read(&scratch) || scratch.isNull()) return {};
    // Taken whole when it is the kept size; else the scaling below makes a
    // new image and the scratch keeps its pages.
    image = scratch.size() == kept ? std::exchange(scratch, QImage()) : scratch;
  } else {
    if (reduces && kept != full) reader.setScaledSize(kept);
    if (!reader.read(&image) || image.isNull()) return {};
  }
  if (image.size() != kept)
    image = image.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image = InPaintedForm(std::move(image));
  image.setDevicePixelRatio(ratioCarried);
  return std::make_shared<const QImage>(std::move(image));
}

Picture Decode(std::string_view imageBytes, const QSize& bound, Qt::AspectRatioMode aspect,
               qreal ratioCarried) {
  if (imageBytes.empty()) return {};
  // Qt's JPEG reader hands a QBuffer's whole data to the decoder at once.
  QByteArray data =
      QByteArray::fromRawData(imageBytes.data(), static_cast<qsizetype>(imageBytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return Decode(reader, bound, aspect, ratioCarried);
}

// The reader's bytes as a device read from start to end, the first few
// (already taken to tell the format) handed over again first.
class ReaderDevice : public QIODevice {
 public:
  ReaderDevice(const PictureBytesReader& read, QByteArray head) : read_(read), head_(std::move(head)) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* into, qint64 most) override {
    qint64 given = 0;
    if (headAt_ < head_.size()) {
      given = std::min<qint64>(most, head_.size() - headAt_);
      std::memcpy(into, head_.constData() + headAt_, static_cast<std::size_t>(given));
      headAt_ += given;
    }
    while (given < most && !ended_) {
      const qint64 n = read_(into + given, most - given);
      if (n <= 0) {
        ended_ = true;
        break;
      }
      given += n;
    }
    return given > 0 ? given : -1;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const PictureBytesReader& read_;
  QByteArray head_;
  qsizetype headAt_ = 0;
  bool ended_ = false;
};

// Up to `count` bytes from the reader, fewer at its end.
QByteArray ReadUpTo(const PictureBytesReader& read, qsizetype count) {
  QByteArray bytes(count, Qt::Uninitialized);
  qsizetype got = 0;
  while (got < count) {
    const qint64 n = read(bytes.data() + got, count - got);
    if (n <= 0) break;
    got += static_cast<qsizetype>(n);
  }
  bytes.truncate(got);
  return bytes;
}

}  // namespace

Picture LoadImageEx(const Bytes& imageBytes) {
  const int largest = LargestDrawnSide();
  // Nothing drawn yet: as large as the decode budget allows.
  const QSize side = largest > 0 ? QSize(largest, largest) : QSize(kUnboundedSide, kUnboundedSide);
  return Decode(imageBytes.view(), DeviceSize(side, LargestScreenRatio()),
                Qt::KeepAspectRatioByExpanding, 1.0);
}

Picture LoadImageEx(const Bytes& imageBytes, const PictureFit& fit) {
  return LoadImageEx(PictureData{.whole = imageBytes.view(), .read = {}}, fit);
}

Picture LoadImageEx(const PictureData& data, const PictureFit& fit) {
  if (data.read) return LoadImageEx(data.read, fit);
  const qreal ratio = SaneRatio(fit.devicePixelRatio);
  if (fit.box.isEmpty()) return {};
  return Decode(data.whole, DeviceSize(fit.box, ratio), fit.aspect, ratio);
}

Picture LoadImageEx(const PictureBytesReader& read, const PictureFit& fit) {
  const qreal ratio = SaneRatio(fit.devicePixelRatio);
  if (fit.box.isEmpty()) return {};
  QByteArray head = ReadUpTo(read, 3);
  if (head.startsWith("\xFF\xD8\xFF")) {
    // The JPEG decoder reads in order from the header to the end of the scan.
    ReaderDevice device(read, std::move(head));
    QImageReader reader(&device, "jpeg");
    reader.setAutoDetectImageFormat(false);
    return Decode(reader, DeviceSize(fit.box, ratio), fit.aspect, ratio);
  }
  // Other decoders may seek about: the whole data first.
  std::string whole(head.constData(), static_cast<std::size_t>(head.size()));
  char piece[64 * 1024];
  for (qint64 n = 0; (n = read(piece, sizeof piece)) > 0;) whole.append(piece, static_cast<std::size_t>(n));
  return LoadImageEx(Bytes(std::move(whole)), fit);
}

void DestroyImageEx(Picture& picture) { picture.reset(); }

QImage InPaintedForm(QImage image) {
  if (IsPaintedForm(image)) return image;
  // Moved in, so a premultiplication can happen in place.
  const QImage::Format form =
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  return std::move(image).convertToFormat(form);
}

Picture InPaintedForm(const Picture& picture) {
  if (!picture || IsPaintedForm(*picture)) return picture;
  return std::make_shared<const QImage>(InPaintedForm(QImage(*picture)));
}

Picture FitPictureToBox(const Picture& picture, const PictureFit& fit) {
  if (!picture || picture->isNull() || fit.box.isEmpty()) return {};
  const qreal ratio = SaneRatio(fit.devicePixelRatio);
  const QSize device = DeviceSize(fit.box, ratio);
  const QSize target = fit.aspect == Qt::IgnoreAspectRatio
                           ? device
                           : picture->size().scaled(device, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (picture->size() == target && picture->devicePixelRatio() == ratio && IsPaintedForm(*picture))
    return picture;
  QImage fitted = picture->size() == target
                      ? *picture
                      : picture->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  fitted = InPaintedForm(std::move(fitted));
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
