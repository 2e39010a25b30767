// Pictures made from image file bytes, shared by every item that shows them.
#pragma once

#include <QImage>
#include <QSize>
#include <Qt>
#include <functional>
#include <memory>
#include <string_view>

#include "base/types.h"

namespace cb::platform {

// A picture handle. Items and elements keep their own share of the image, so
// releasing the handle never removes what they show. An empty handle is "no
// picture".
using Picture = std::shared_ptr<const QImage>;

// Where a picture will be drawn: a box in logical pixels, the screen's device
// pixel ratio, and how the picture is drawn into the box. A picture is kept
// no larger than what that drawing needs in device pixels, so a huge file (or
// a header that only claims a huge size) costs no more than what is shown.
//
// aspect says how the box is filled:
//   IgnoreAspectRatio   stretched over the whole box (template elements): each
//                       side is bounded by the box's side;
//   KeepAspectRatio     fitted inside the box, aspect kept (role icons);
//   KeepAspectRatioByExpanding
//                       aspect kept, bounded to the smallest size that still
//                       covers the box, so it can later be drawn into any box
//                       up to that size without being enlarged.
struct PictureFit {
  QSize box;
  qreal devicePixelRatio = 1.0;
  Qt::AspectRatioMode aspect = Qt::IgnoreAspectRatio;
};

// The most a decoder may allocate for one picture on its way to the kept
// size. JPEG reduces by up to 8 while it decodes, so it is measured at that
// reduction; other formats decode whole and are refused above it.
inline constexpr qint64 kDecodeBudgetBytes = qint64{32} << 20;

// Decodes the bytes in any format Qt reads (JPEG, PNG, BMP, GIF, ...); empty
// or undecodable bytes give an empty handle. The picture is bounded, aspect
// kept, to cover a square of the largest drawn side noted so far times the
// largest screen ratio (see NoteDrawnSide, NoteScreenRatio); before any side
// is noted only the decode budget bounds it. Safe on any thread.
Picture LoadImageEx(const Bytes& imageBytes);

// The same, decoded scaled down (never up) to what the fit needs in device
// pixels; the image carries the fit's ratio. A picture that cannot be decoded
// within kDecodeBudgetBytes gives an empty handle at once, without decoding.
// Safe on any thread.
Picture LoadImageEx(const Bytes& imageBytes, const PictureFit& fit);

// Hands over the next bytes of a picture's data, in order: fills up to `most`
// bytes at `into` and says how many, 0 at the end, -1 on a read error.
using PictureBytesReader = std::function<qint64(char* into, qint64 most)>;

// LoadImageEx(bytes, fit) for bytes taken from `read` as the decoder needs
// them: a JPEG is decoded as it is read and never held whole, any other
// format is read whole first. A read error counts as the end of the data.
// Safe on any thread.
Picture LoadImageEx(const PictureBytesReader& read, const PictureFit& fit);

// A picture's data for decoding: every byte at hand (`whole`), or, when
// `read` is set, handed over in order by it.
struct PictureData {
  std::string_view whole;
  PictureBytesReader read;
};

// LoadImageEx(bytes, fit) for either form. With every byte at hand the JPEG
// decoder takes its fast path throughout; fed piece by piece it cannot.
// Every picture decoded comes in the form painted (InPaintedForm).
Picture LoadImageEx(const PictureData& data, const PictureFit& fit);

// Releases the handle (it becomes empty); what items show stays.
void DestroyImageEx(Picture& picture);

// The picture brought to exactly the size it is drawn at in device pixels:
// the box times the ratio for IgnoreAspectRatio, the largest size inside it
// with the aspect kept for KeepAspectRatio. Scaled smoothly, once; a picture
// already of that size comes back as the same handle. The result carries the
// ratio and is in the form painted (InPaintedForm). An empty picture or box
// gives an empty handle.
Picture FitPictureToBox(const Picture& picture, const PictureFit& fit);

// The image in a form the window paints as it is, converted here once rather
// than at every paint: with an alpha channel (a PNG card, a palette with a
// transparent entry) as premultiplied 32-bit ARGB, in another format the
// painter converts (a palette, 24-bit RGB) as 32-bit RGB. 32-bit RGB stays
// as it is, and so does grey (a quarter of the memory). The pixels painted
// are the same either way.
QImage InPaintedForm(QImage image);
// The same for a picture; the same handle when it is in that form already.
Picture InPaintedForm(const Picture& picture);

// Records a screen's device pixel ratio (GUI thread); the one-argument
// LoadImageEx bounds its pictures by the largest ratio recorded.
void NoteScreenRatio(qreal devicePixelRatio);
qreal LargestScreenRatio();

// Records the side of a box pictures are drawn in, in logical pixels (element
// templates and icon lists note theirs); the one-argument LoadImageEx covers
// the largest recorded. Safe on any thread.
void NoteDrawnSide(int side);
int LargestDrawnSide();

}  // namespace cb::platform
