#include "platform/ui/boxed_text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextOption>
#include <QtMath>

#include "platform/ui/qt_text.h"

namespace cb::platform {
namespace {

// Lines of a title never wrap.
constexpr qreal kUnboundedLineWidth = 0x01000000;

// The first units of the text, a surrogate pair never split.
QString Prefix(const QString& text, qsizetype length) {
  if (length >= text.size()) return text;
  return text.left(WholeCharacterCut(text, length));
}

// Line ends become line separators; a CR on its own and a tab become spaces.
QString Normalised(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QChar& c : text) {
    if (c == u'\n') {
      c = QChar::LineSeparator;
    } else if (c == u'\r' || c == u'\t') {
      c = u' ';
    }
  }
  return text;
}

}  // namespace

bool BoxedText::layOut(const QString& text, const QFont& font, const QTextOption& option,
                       qreal lineWidth, int height) {
  layout_.setText(text);
  layout_.setFont(font);
  layout_.setTextOption(option);
  layout_.setCacheEnabled(true);
  const qreal leading = QFontMetricsF(font).leading();
  qreal bottom = -leading;
  bool filled = false;
  layout_.beginLayout();
  for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
    line.setLineWidth(lineWidth);
    // Lines start on whole pixels.
    bottom = qCeil(bottom + leading);
    line.setPosition(QPointF(0, bottom));
    bottom += line.height();
    if (bottom >= height) {
      filled = true;
      break;
    }
  }
  layout_.endLayout();
  return filled;
}

std::shared_ptr<const BoxedText> BoxedText::Block(const QString& text, const QFont& font,
                                                  const QSize& box) {
  std::shared_ptr<BoxedText> result(new BoxedText());
  result->box_ = box;
  if (text.isEmpty() || box.isEmpty()) return result;
  const int lineHeight = QFontMetrics(font).height();
  int top = 0;
  int height = box.height();
  if (lineHeight > box.height()) {
    top = (box.height() - 1) / 2 - lineHeight / 2;
    height = lineHeight;
  }
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Lay out a prefix of the text; when its lines do not fill the box, or the
  // last line that shows reaches the prefix's end (where the cut could have
  // changed it), try a prefix twice as long.
  constexpr qsizetype kCutMargin = 16;
  qsizetype length = 512;
  for (;;) {
    const QString prefix = Prefix(text, length);
    const bool whole = prefix.size() == text.size();
    // Line positions count in the normalised text, which is shorter than the
    // prefix wherever a "\r\n" became one break.
    const QString shown = Normalised(prefix);
    const bool filled = result->layOut(shown, font, option, qMax(0, box.width()), height);
    const int lines = result->layout_.lineCount();
    const QTextLine last = result->layout_.lineAt(lines - 1);
    const bool settled = lines > 0 && last.textStart() + last.textLength() + kCutMargin <= shown.size();
    if (whole || (filled && settled)) {
      result->laidOut_ = static_cast<int>(prefix.size());
      break;
    }
    length *= 2;
  }
  for (int i = 0; i < result->layout_.lineCount(); ++i)
    result->offsets_.emplace_back(0, top);
  return result;
}

std::shared_ptr<const BoxedText> BoxedText::Title(const QString& text, const QFont& font,
                                                  const QSize& box) {
  std::shared_ptr<BoxedText> result(new BoxedText());
  result->box_ = box;
  if (text.isEmpty() || box.isEmpty()) return result;
  // More units than the width has pixels cannot all show: cut there and let
  // the ellipsis say so.
  const qsizetype bound = qMax(64, 2 * box.width());
  QString shown = Prefix(text, bound);
  if (shown.size() < text.size()) shown.append(QChar(0x2026));
  shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, box.width());
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  result->layOut(Normalised(shown), font, option, kUnboundedLineWidth, box.height());
  result->laidOut_ = static_cast<int>(shown.size());
  for (int i = 0; i < result->layout_.lineCount(); ++i) {
    const QTextLine line = result->layout_.lineAt(i);
    result->offsets_.emplace_back((box.width() - line.horizontalAdvance()) / 2, 0);
  }
  return result;
}

void BoxedText::draw(QPainter& painter, const QPointF& boxTopLeft) const {
  if (offsets_.empty()) return;
  painter.save();
  painter.setClipRect(QRectF(boxTopLeft, QSizeF(box_)), Qt::IntersectClip);
  for (int i = 0; i < layout_.lineCount(); ++i)
    layout_.lineAt(i).draw(&painter, boxTopLeft + offsets_[static_cast<std::size_t>(i)]);
  painter.restore();
}

}  // namespace cb::platform
