/*
 * Draws the caption band and keeps it stretched over the parent. The band watches its parent's
 * resizes through an event filter, and re-spans itself on show, so it always covers the parent's
 * full width at kBandHeight. The first span records the band's original geometry as the emblem
 * box. paintEvent and statusBox measure the status text with the same font and margins, so clicks
 * land on what is drawn.
 */
#include "platform/ui/window_ex.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/fonts.h"

namespace cb::platform {

WindowEx::WindowEx(QWidget* parent) : QWidget(parent) {
  // paintEvent fills every pixel with the gradient, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (parent) parent->installEventFilter(this);
}

void WindowEx::setTitle(const QString& title) {
  title_ = title;
  setAccessibleName(title);
  update();
}

void WindowEx::setStatusText(const QString& text) {
  // Setting the same text again emits nothing, so listeners see only real changes.
  if (text == statusText_) return;
  statusText_ = text;
  setAccessibleDescription(text);
  update();
  emit statusTextChanged(text);
}

bool WindowEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) spanParent();
  // The base result is passed on, so the parent's resize still reaches the parent.
  return QWidget::eventFilter(watched, event);
}

void WindowEx::showEvent(QShowEvent* event) {
  spanParent();
  QWidget::showEvent(event);
}

void WindowEx::spanParent() {
  // Only the first call records the geometry; later spans would otherwise overwrite the emblem box
  // with the band's own full-width rectangle.
  if (!emblemBox_) emblemBox_ = geometry();
  if (QWidget* parent = parentWidget()) setGeometry(0, 0, parent->width(), kBandHeight);
  raise();
}

QRect WindowEx::statusBox() const {
  if (statusText_.isEmpty()) return {};
  const int advance = QFontMetrics(MakeFont(DefaultFace(), 15)).horizontalAdvance(statusText_);
  // Mirrors paintEvent's right-aligned text with 8 pixels on each side: width 600, advance 30
  // gives x 554, width 46.
  return QRect(width() - 8 - advance - 8, 0, advance + 16, height());
}

void WindowEx::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && statusBox().contains(event->position().toPoint())) {
    emit statusClicked();
    return;
  }
  QWidget::mousePressEvent(event);
}

void WindowEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient band(0, 0, 0, height());
  band.setColorAt(0, QColor(0x3A, 0x34, 0x4C));
  band.setColorAt(1, QColor(0x22, 0x1E, 0x2E));
  painter.fillRect(rect(), band);
  // Before any span, a 24-pixel box at (4, 4) is used; its right() is 27.
  const QRect emblem = emblemBox_.value_or(QRect(4, 4, 24, 24));
  const QIcon icon = window()->windowIcon();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!icon.isNull()) {
    icon.paint(&painter, emblem);
  } else {
    painter.setPen(QColor(0xD4, 0xAF, 0x37));
    painter.setBrush(QColor(0x8B, 0x1A, 0x1A));
    painter.drawRoundedRect(emblem.adjusted(2, 2, -2, -2), 4, 4);
  }
  painter.setPen(QColor(0xF5, 0xF5, 0xF5));
  painter.setFont(MakeFont(DefaultFace(), 15));
  int progressWidth = 0;
  if (!statusText_.isEmpty()) {
    // The progress keeps its place at the right end; the title gives way.
    const QRect progress(0, 0, width() - 8, height());
    painter.drawText(progress, Qt::AlignRight | Qt::AlignVCenter, statusText_);
    progressWidth = painter.fontMetrics().horizontalAdvance(statusText_) + 16;
  }
  // With no status and width 600, the title runs from x 35 for 557 pixels, leaving 8 at the right.
  const QRect text(emblem.right() + 8, 0, width() - emblem.right() - 16 - progressWidth, height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
}

}  // namespace cb::platform
