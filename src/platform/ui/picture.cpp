#include "platform/ui/picture.h"

namespace cb::platform {

Picture LoadImageEx(const Bytes& imageBytes) {
  if (imageBytes.empty()) return {};
  QImage image = QImage::fromData(reinterpret_cast<const uchar*>(imageBytes.data()),
                                  static_cast<int>(imageBytes.size()));
  if (image.isNull()) return {};
  return std::make_shared<const QImage>(std::move(image));
}

void DestroyImageEx(Picture& picture) { picture.reset(); }

}  // namespace cb::platform
