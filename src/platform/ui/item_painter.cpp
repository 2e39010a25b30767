#include "platform/ui/item_painter.h"

#include <QFontMetrics>
#include <QStyle>
#include <QTextOption>
#include <algorithm>
#include <numeric>

namespace cb::platform {
namespace {

void PaintPictureFitted(QPainter& painter, const QRect& box, const QImage& image) {
  QSize size = image.size();
  size.scale(box.size(), Qt::KeepAspectRatio);
  QRect target(QPoint(0, 0), size);
  target.moveCenter(box.center());
  painter.drawImage(target, image);
}

void PaintElementText(QPainter& painter, const QRect& box, const ElementLayout& layout,
                      const ElementValue& value, const QColor& defaultColour) {
  if (value.text.isEmpty() || box.isEmpty()) return;
  painter.save();
  painter.setClipRect(box);
  painter.setFont(layout.font);
  painter.setPen(value.colour ? QColor::fromRgba(*value.colour) : defaultColour);
  const QFontMetrics metrics(layout.font);
  QRect area = box;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
  if (metrics.height() > box.height()) {
    // A box lower than one line: centre that line on it, so the glyphs (which
    // are smaller than the line) stay inside the box.
    area.setTop(box.center().y() - metrics.height() / 2);
    area.setHeight(metrics.height());
  }
  QTextOption option(alignment);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QString text = value.text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  painter.drawText(area, text, option);
  painter.restore();
}

void PaintElements(QPainter& painter, const QStyleOptionViewItem& option, const IconItem& item,
                   const ElementTemplate& templ) {
  const auto& layouts = templ.elements();
  std::vector<std::size_t> order(layouts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Pictures beneath texts; a larger picture beneath a smaller one.
  auto layer = [&](std::size_t i) {
    const ElementLayout& s = layouts[i];
    const long long area = static_cast<long long>(s.rect.width()) * s.rect.height();
    return s.kind == ElementLayout::Kind::Text ? std::pair{1, 0LL} : std::pair{0, -area};
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return layer(a) < layer(b); });
  const QPoint origin = option.rect.topLeft();
  const QColor textColour = option.palette.color(QPalette::Text);
  for (std::size_t i : order) {
    if (i >= item.elements.size()) continue;
    const ElementLayout& layout = layouts[i];
    const ElementValue& value = item.elements[i];
    const QRect box = layout.rect.translated(origin);
    if (layout.kind == ElementLayout::Kind::Image && value.picture) {
      painter.drawImage(box, *value.picture);
    } else if (layout.kind == ElementLayout::Kind::Text) {
      PaintElementText(painter, box, layout, value, textColour);
    }
  }
}

void PaintPlainItem(QPainter& painter, const QStyleOptionViewItem& option, const IconItem& item) {
  const QRect cell = option.rect;
  const QFontMetrics metrics(option.font);
  const QRect pictureBox(cell.left() + (cell.width() - kItemPictureSide) / 2, cell.top() + 4,
                         kItemPictureSide, kItemPictureSide);
  if (item.picture) PaintPictureFitted(painter, pictureBox, *item.picture);
  const QRect titleBox(cell.left() + 2, pictureBox.bottom() + 4, cell.width() - 4,
                       metrics.height());
  if (option.state & QStyle::State_Selected) {
    // Our own mark: styles draw an unfocused icon-mode selection too faintly.
    QColor mark = option.palette.color(QPalette::Highlight);
    mark.setAlpha(90);
    painter.fillRect(cell.adjusted(1, 1, -1, -1), mark);
  }
  painter.setPen(option.palette.color(QPalette::Text));
  painter.setFont(option.font);
  painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(item.title, Qt::ElideRight, titleBox.width()));
}

}  // namespace

void PaintIconItem(QPainter& painter, const QStyleOptionViewItem& option, const IconItem& item,
                   const ElementTemplate* templ) {
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (templ && !templ->elements().empty()) {
    PaintElements(painter, option, item, *templ);
  } else {
    PaintPlainItem(painter, option, item);
  }
  painter.restore();
}

QSize IconItemSize(const ElementTemplate* templ, const QFont& font) {
  if (templ && !templ->elements().empty()) return templ->itemSize();
  const QFontMetrics metrics(font);
  return QSize(kItemPictureSide + 24, 4 + kItemPictureSide + 4 + metrics.height() + 6);
}

}  // namespace cb::platform
