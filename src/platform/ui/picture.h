// Pictures made from image file bytes, shared by every item that shows them.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>

#include "base/types.h"

namespace cb::platform {

// A picture handle. Items and elements keep their own share of the image, so
// releasing the handle never removes what they show. An empty handle is "no
// picture".
using Picture = std::shared_ptr<const QImage>;

// Where a picture will be drawn: a box in logical pixels and the screen's
// device pixel ratio. A picture is kept no larger than that box in device
// pixels, so a huge file (or a header that only claims a huge size) costs no
// more than what is shown.
struct PictureFit {
  QSize box;
  qreal devicePixelRatio = 1.0;
};

// Decodes the bytes in any format Qt reads (JPEG, PNG, BMP, GIF, ...); empty
// or undecodable bytes give an empty handle. Safe on any thread.
Picture LoadImageEx(const Bytes& imageBytes);

// The same, decoded scaled down (never up) to fit the box in device pixels,
// keeping the aspect ratio; the image carries the ratio. A picture too large
// to decode at all gives an empty handle. Safe on any thread.
Picture LoadImageEx(const Bytes& imageBytes, const PictureFit& fit);

// Releases the handle (it becomes empty); what items show stays.
void DestroyImageEx(Picture& picture);

}  // namespace cb::platform
