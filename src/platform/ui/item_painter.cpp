/*
 * Paints one icon-list item, either as a card of element layouts or, when there are no layouts, as
 * a picture above a title, and gives the sizes the list lays items out by. PaintIconItem picks the
 * path and brackets it with save and restore. Both paths only draw what the item already holds,
 * except that a plain item's title is laid out on its first paint and then kept. IconItemSize and
 * PlainTitleSize use the same picture side and font height, so a plain title fits inside its cell.
 */
#include "platform/ui/item_painter.h"

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>
#include <numeric>

namespace cb::platform {
namespace {

// An icon kept at its drawn size (fitted into the box, aspect kept), centred
// in the box.
void PaintIcon(QPainter& painter, const QRect& box, const QImage& image) {
  // deviceIndependentSize is the pixel size over the image's device pixel ratio, so a picture kept
  // at ratio 2 stays sharp: 96 by 96 pixels cover a 48 by 48 target.
  const QSizeF logical = image.deviceIndependentSize();
  QRect target(QPoint(0, 0), logical.toSize());
  target.moveCenter(box.center());
  painter.drawImage(QRectF(target.topLeft(), logical), image);
}

void PaintElements(QPainter& painter, const QStyleOptionViewItem& option, const IconItem& item,
                   const ElementLayouts& layouts) {
  std::vector<std::size_t> order(layouts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Pictures beneath texts; a larger picture beneath a smaller one.
  auto layer = [&](std::size_t i) {
    const ElementLayout& s = layouts[i];
    const long long area = static_cast<long long>(s.rect.width()) * s.rect.height();
    // The keys compare as pairs: every text, at (1, 0), follows every picture, at (0, -area).
    // Among pictures, a larger area gives a smaller key, so a 100 by 150 frame at -15000 paints
    // before a 20 by 20 picture at -400.
    return s.kind == ElementLayout::Kind::Text ? std::pair{1, 0LL} : std::pair{0, -area};
  };
  // stable_sort keeps element order among equal keys, such as two texts or two pictures of one
  // size.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return layer(a) < layer(b); });
  const QPoint origin = option.rect.topLeft();
  const QColor textColour = option.palette.color(QPalette::Text);
  for (std::size_t i : order) {
    // An element beyond the item's values has nothing to paint.
    if (i >= item.elements.size()) continue;
    const ElementLayout& layout = layouts[i];
    const ElementValue& value = item.elements[i];
    const QRect box = layout.rect.translated(origin);
    if (layout.kind == ElementLayout::Kind::Image && value.picture) {
      // The picture was already fitted to this box at the list's ratio, so drawing it into the box
      // only maps device pixels onto logical ones.
      painter.drawImage(QRectF(box), *value.picture);
    } else if (layout.kind == ElementLayout::Kind::Text && value.lines) {
      // A value without its own colour uses the palette's text colour.
      painter.setPen(value.colour ? QColor::fromRgba(*value.colour) : textColour);
      value.lines->draw(painter, box.topLeft());
    }
  }
  if (option.state & QStyle::State_HasFocus) {
    // The current card of the focused list: an outline along its edge.
    painter.setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
  }
}

void PaintPlainItem(QPainter& painter, const QStyleOptionViewItem& option, const IconItem& item) {
  const QRect cell = option.rect;
  const QColor highlight = option.palette.color(QPalette::Highlight);
  const bool selected = option.state & QStyle::State_Selected;
  if (selected) {
    // A band behind the item, so the picture keeps its own colours.
    QColor band = highlight;
    // An alpha of 90 out of 255 keeps the band translucent over the cell.
    band.setAlpha(90);
    painter.fillRect(cell.adjusted(1, 1, -1, -1), band);
  }
  // The picture box is centred across the cell and sits 4 pixels below its top, matching the
  // leading 4 in IconItemSize's height.
  const QRect pictureBox(cell.left() + (cell.width() - kItemPictureSide) / 2, cell.top() + 4,
                         kItemPictureSide, kItemPictureSide);
  if (item.picture) PaintIcon(painter, pictureBox, *item.picture);
  const QSize titleSize = PlainTitleSize(option.font);
  const QPoint titleTopLeft(cell.left() + (cell.width() - titleSize.width()) / 2,
                            pictureBox.bottom() + 4);
  // titleLines is mutable, so this const item can cache its laid-out title. An empty title is
  // never laid out and draws nothing.
  if (!item.titleLines && !item.title.isEmpty()) item.titleLines = BoxedText::Title(item.title, option.font, titleSize);
  if (item.titleLines) {
    painter.setPen(option.palette.color(QPalette::Text));
    item.titleLines->draw(painter, titleTopLeft);
  }
  painter.setBrush(Qt::NoBrush);
  if (selected) {
    painter.setPen(QPen(highlight, 2));
    painter.drawRect(QRectF(cell).adjusted(2, 2, -2, -2));
  }
  if (option.state & QStyle::State_HasFocus) {
    painter.setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
  }
}

}  // namespace

void PaintIconItem(QPainter& painter, const QStyleOptionViewItem& option, const IconItem& item,
                   const ElementLayouts& layouts) {
  // save and restore keep the hints, pens and brushes set here from reaching the view's later
  // painting.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (!layouts.empty()) {
    PaintElements(painter, option, item, layouts);
  } else {
    PaintPlainItem(painter, option, item);
  }
  painter.restore();
}

QSize PlainTitleSize(const QFont& font) {
  return QSize(kItemPictureSide + 20, QFontMetrics(font).height());
}

QSize IconItemSize(const ElementLayouts& layouts, const QFont& font) {
  if (!layouts.empty()) return ElementsSize(layouts);
  const QFontMetrics metrics(font);
  // The width leaves 2 pixels on each side of the title, which is 20 wider than the picture. The
  // height is a top gap, the picture, a gap, one text line and 6 below.
  return QSize(kItemPictureSide + 24, 4 + kItemPictureSide + 4 + metrics.height() + 6);
}

}  // namespace cb::platform
