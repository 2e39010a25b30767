// Decoded pictures as bytes for the disk store (files/disk_store.h) and
// back, so that a picture decoded once is never decoded again.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/types.h"
#include "platform/ui/picture.h"

namespace cb::platform {

// Names the form below in store keys; changes whenever the form does.
inline constexpr std::string_view kPictureBytesForm = "qimage-scanlines-1";

// The largest side a stored picture may have.
inline constexpr int kLargestStoredSide = 8192;

// A header (magic, version, width, height, bytes per line, pixel format,
// device pixel ratio in millionths; numbers in this machine's byte order, as
// the pixels are) and the scanlines as they lie in memory. A picture in a
// format outside the few kept is converted to 32-bit RGB, with alpha when it
// has alpha. No picture, or one larger than kLargestStoredSide, gives empty
// bytes.
Bytes PictureToBytes(const Picture& picture);

// The most bytes PictureToBytes gives for a picture decoded for the fit: the
// device pixels of its box at four bytes each and the header (the largest
// stored picture when the fit may overflow its box).
std::uint64_t MostPictureBytes(const PictureFit& fit);

// The picture back; bytes whose header does not describe exactly a picture
// of the kept formats and sizes with the scanlines that follow give no
// picture.
Picture PictureFromBytes(const Bytes& bytes);

}  // namespace cb::platform
