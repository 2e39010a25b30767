// Pictures made from image file bytes, shared by every item that shows them.
#pragma once

#include <QImage>
#include <memory>

#include "text/types.h"

namespace cb::platform {

// A picture handle. Items and elements keep their own share of the image, so
// releasing the handle never removes what they show. An empty handle is "no
// picture".
using Picture = std::shared_ptr<const QImage>;

// Decodes the bytes in any format Qt reads (JPEG, PNG, BMP, GIF, ...); empty
// or undecodable bytes give an empty handle. Safe on any thread.
Picture LoadImageEx(const Bytes& imageBytes);

// Releases the handle (it becomes empty); what items show stays.
void DestroyImageEx(Picture& picture);

}  // namespace cb::platform
