#include "platform/ui/window_ex.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

#include "platform/ui/fonts.h"

namespace cb::platform {

QString TranslationProgressText(const TranslationProgress& progress) {
  if (progress.total <= 0) return {};
  const QString failed =
      progress.failed > 0 ? QString::fromUtf8("%1 未译").arg(progress.failed) : QString();
  if (progress.done + progress.failed >= progress.total) return failed;
  const QString counts = QString::fromUtf8("翻译 %1/%2").arg(progress.done).arg(progress.total);
  return failed.isEmpty() ? counts : counts + "  " + failed;
}

WindowEx::WindowEx(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (parent) parent->installEventFilter(this);
}

void WindowEx::setTitle(const QString& title) {
  title_ = title;
  update();
}

void WindowEx::setTranslationProgress(const TranslationProgress& progress) {
  const QString text = TranslationProgressText(progress);
  if (text == progressText_) return;
  progressText_ = text;
  update();
  emit translationProgressChanged(text);
}

bool WindowEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) spanParent();
  return QWidget::eventFilter(watched, event);
}

void WindowEx::showEvent(QShowEvent* event) {
  spanParent();
  QWidget::showEvent(event);
}

void WindowEx::spanParent() {
  if (!emblemBox_) emblemBox_ = geometry();
  if (QWidget* parent = parentWidget()) setGeometry(0, 0, parent->width(), kBandHeight);
  raise();
}

void WindowEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient band(0, 0, 0, height());
  band.setColorAt(0, QColor(0x3A, 0x34, 0x4C));
  band.setColorAt(1, QColor(0x22, 0x1E, 0x2E));
  painter.fillRect(rect(), band);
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
  if (!progressText_.isEmpty()) {
    // The progress keeps its place at the right end; the title gives way.
    const QRect progress(0, 0, width() - 8, height());
    painter.drawText(progress, Qt::AlignRight | Qt::AlignVCenter, progressText_);
    progressWidth = painter.fontMetrics().horizontalAdvance(progressText_) + 16;
  }
  const QRect text(emblem.right() + 8, 0, width() - emblem.right() - 16 - progressWidth, height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
}

}  // namespace cb::platform
