/*
 * Paints each search result row by hand. The style draws only the item background. Then the role
 * picture comes from the model's icon cache, followed by two text lines: a bold title, the card
 * and the bold name, then the description snippet with its match on a light fill. A row's texts
 * are read through SearchResults::TextsAt, so they are made when the row is first painted. WarmUp
 * paints a made-up selected row, a scroll bar and sample glyphs into off-screen images, so that
 * cost falls before the first search.
 */
#include "app/finding/search_result_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace cb {

void ResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  // The text is cleared so the style paints only the background, selection and focus. The delegate
  // draws every piece of text itself.
  background.text.clear();
  QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter);
  const auto& rows = model_.rows();
  const SearchResults::Texts* texts = model_.TextsAt(index.row());
  // TextsAt answers null for a row outside the model; such a row gets its background and nothing
  // else.
  if (!texts) return;
  const SearchResults::Shown& shown = rows[static_cast<std::size_t>(index.row())];
  // The icon sits 4 px in from the left and is centred vertically. With a 40 px row and a 32 px
  // icon, its top is (40 - 32) / 2 = 4 px down.
  const QRect icon(option.rect.left() + 4, option.rect.top() + (option.rect.height() - kResultIconSide) / 2,
                   kResultIconSide, kResultIconSide);
  // The icon is looked up for the painter's own pixel ratio, so a screen with another ratio gets
  // its own scaled copy. A null image means there is no picture yet, and none is drawn.
  const QImage& picture = model_.IconOf(shown, painter->device()->devicePixelRatioF());
  if (!picture.isNull()) painter->drawImage(icon.topLeft(), picture);

  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  painter->setPen(ink);
  const int left = icon.right() + 8;
  const int right = option.rect.right() - 4;
  // The clip stops long names and snippets at the row's right margin, 4 px in, instead of letting
  // them run over the edge.
  painter->setClipRect(QRect(left, option.rect.top(), right - left + 1, option.rect.height()));
  QFont bold = option.font;
  bold.setBold(true);
  const QFontMetrics plainMetrics(option.font), boldMetrics(bold);
  // Both lines use the taller of the plain and bold heights, so a bold piece and a plain piece on
  // one line share a baseline.
  const int lineHeight = std::max(plainMetrics.height(), boldMetrics.height());
  // The two lines are centred as a pair in the row. If the row were shorter than two lines, top
  // would start above the row.
  const int top = option.rect.top() + (option.rect.height() - 2 * lineHeight) / 2;
  int x = left;
  // The last piece of a line is not measured: laying text out is most of a
  // row's cost.
  const auto put = [&](const QString& text, const QFont& font, const QFontMetrics& metrics, int y,
                       bool last = false) {
    painter->setFont(font);
    painter->drawText(x, y + metrics.ascent(), text);
    if (!last) x += metrics.horizontalAdvance(text);
  };
  // Pieces of the first line follow one another: each put moves x by the width of what it drew.
  put(texts->title, bold, boldMetrics, top);
  put(texts->card, option.font, plainMetrics, top);
  put(texts->name, bold, boldMetrics, top, true);
  // The second line is drawn only when some part of the snippet has text.
  if (!texts->before.isEmpty() || !texts->match.isEmpty() || !texts->after.isEmpty()) {
    const int y = top + lineHeight;
    x = left;
    put(texts->before, option.font, plainMetrics, y);
    if (!texts->match.isEmpty()) {
      // The fill begins where the text before the match ended. Its width is the match's advance in
      // the plain font, and its height is one plain line.
      const QRect marked(x, y, plainMetrics.horizontalAdvance(texts->match), plainMetrics.height());
      painter->fillRect(marked, QColor(0xff, 0xe0, 0x8a));
    }
    // The match is drawn in black on the light fill, whether or not the row is selected. The pen
    // then goes back to the row's ink for the rest.
    painter->setPen(Qt::black);
    put(texts->match, option.font, plainMetrics, y);
    painter->setPen(ink);
    put(texts->after, option.font, plainMetrics, y, true);
  }
  // The painter's font, pen and clip are restored for whatever the view paints next.
  painter->restore();
}

// Every row gets the same fixed height and the width of the option, so the view need not ask the
// model for texts to size a row.
QSize ResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kResultRowHeight};
}

void ResultDelegate::WarmUp(const QAbstractItemView& list) {
  const QFont font = list.font();
  const qreal ratio = list.devicePixelRatioF();
  const QSize rowSize(list.viewport()->width(), kResultRowHeight);
  // The scratch image is at least eight icons wide, so a narrow viewport still has room for the
  // sample text. Its size in device pixels is the size multiplied by the ratio.
  QImage scratch(rowSize.expandedTo(QSize(kResultIconSide * 8, kResultRowHeight)) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
  scratch.setDevicePixelRatio(ratio);
  QPainter painter(&scratch);
  // A selected row's background as the view draws it.
  QStyleOptionViewItem row;
  // The option takes its palette, font and state from the viewport, so the style draws it as the
  // list's own rows.
  row.initFrom(list.viewport());
  row.rect = QRect(QPoint(), rowSize);
  row.state |= QStyle::State_Selected | QStyle::State_HasFocus;
  row.showDecorationSelected = true;
  list.style()->drawControl(QStyle::CE_ItemViewItem, &row, &painter, &list);
  // The scroll bar as it is with rows: enabled, with a handle.
  if (const QScrollBar* bar = list.verticalScrollBar(); bar && bar->height() > 0) {
    QScrollBar shown(bar->orientation());
    shown.setStyle(bar->style());
    shown.resize(bar->size());
    shown.setRange(0, kResultRowHeight * 200);
    shown.setPageStep(list.viewport()->height());
    QImage barImage(bar->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    barImage.setDevicePixelRatio(ratio);
    shown.render(&barImage);
  }
  QFont bold = font;
  bold.setBold(true);
  // Every printable ASCII glyph (English names and descriptions) and the
  // row's own Chinese words, in both faces.
  QString sample = QStringLiteral("角色 · 卡牌 名称 造成伤害 ");
  // Adds every printable ASCII character, 0x20 up to 0x7E.
  for (char16_t c = 0x20; c < 0x7F; ++c) sample += QChar(c);
  // The sample is drawn once in the plain face and once in the bold face.
  for (const QFont& face : {font, bold}) {
    painter.setFont(face);
    painter.drawText(0, QFontMetrics(face).ascent(), sample);
  }
}

}  // namespace cb
