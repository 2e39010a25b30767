// Texts laid out once for the box they are drawn in: only the lines that can
// show are laid out, whatever the text's length, and the layout is kept, so a
// repaint lays out nothing. GUI thread only (fonts and layouts are).
#pragma once

#include <QFont>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace cb::platform {

class BoxedText {
 public:
  // A block of text in a box of that size: wrapped at word boundaries, or
  // anywhere when a word is wider than the box; CR LF and LF end a line, a
  // lone CR and a tab show as spaces.
  // A box lower than one line shows that line centred on it, so the glyphs
  // (smaller than the line) stay inside the box.
  static std::shared_ptr<const BoxedText> Block(const QString& text, const QFont& font,
                                                const QSize& box);

  // One line centred across that width, cut with an ellipsis when too long.
  static std::shared_ptr<const BoxedText> Title(const QString& text, const QFont& font,
                                                const QSize& box);

  // Draws the lines at the box's top left, clipped to the box, in the
  // painter's pen.
  void draw(QPainter& painter, const QPointF& boxTopLeft) const;

  // How many UTF-16 units of the text were laid out.
  int laidOutLength() const { return laidOut_; }
  int lineCount() const { return static_cast<int>(offsets_.size()); }

  BoxedText(const BoxedText&) = delete;
  BoxedText& operator=(const BoxedText&) = delete;

 private:
  BoxedText() = default;
  // Lays out text into lines of that width until they fill height; true when
  // they did fill it before the text ran out.
  bool layOut(const QString& text, const QFont& font, const QTextOption& option, qreal lineWidth,
              int height);

  QTextLayout layout_;
  std::vector<QPointF> offsets_;  // where each line is drawn, from the box's top left
  QSize box_;
  int laidOut_ = 0;
};

}  // namespace cb::platform
