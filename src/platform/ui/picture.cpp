#include "platform/ui/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>

namespace cb::platform {

Picture LoadImageEx(const Bytes& imageBytes) {
  if (imageBytes.empty()) return {};
  QImage image = QImage::fromData(reinterpret_cast<const uchar*>(imageBytes.data()),
                                  static_cast<int>(imageBytes.size()));
  if (image.isNull()) return {};
  return std::make_shared<const QImage>(std::move(image));
}

Picture LoadImageEx(const Bytes& imageBytes, const PictureFit& fit) {
  if (imageBytes.empty()) return {};
  QByteArray data = QByteArray::fromRawData(imageBytes.data(), static_cast<qsizetype>(imageBytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const qreal ratio = fit.devicePixelRatio > 0 ? fit.devicePixelRatio : 1.0;
  const QSize bound(static_cast<int>(std::ceil(fit.box.width() * ratio)),
                    static_cast<int>(std::ceil(fit.box.height() * ratio)));
  const QSize claimed = reader.size();
  if (claimed.isValid() && bound.isValid() &&
      (claimed.width() > bound.width() || claimed.height() > bound.height())) {
    // The decoder scales while it decodes (JPEG by a power of two first).
    reader.setScaledSize(claimed.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) return {};
  image.setDevicePixelRatio(ratio);
  return std::make_shared<const QImage>(std::move(image));
}

void DestroyImageEx(Picture& picture) { picture.reset(); }

}  // namespace cb::platform
