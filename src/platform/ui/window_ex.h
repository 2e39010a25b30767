// The window frame component (WindowEx): draws the window's caption band
// across the top of its parent's client area, whatever the parent's width.
// Its stored rectangle becomes the emblem box at the band's left; the title
// is written to the right of it, and a short status text at the band's
// right end. Screen readers hear the title as the band's name and the status
// text as its description.
#pragma once

#include <QWidget>
#include <optional>

namespace cb::platform {

class WindowEx : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString title READ title WRITE setTitle)

 public:
  // Height of the caption band; what lies below it starts at this offset.
  static constexpr int kBandHeight = 31;

  explicit WindowEx(QWidget* parent = nullptr);

  QString title() const { return title_; }
  void setTitle(const QString& title);

  // The status text drawn at the band's right end (empty: none).
  void setStatusText(const QString& text);
  QString statusText() const { return statusText_; }

 signals:
  // The status text changed.
  void statusTextChanged(const QString& text);
  // The status text was clicked.
  void statusClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void spanParent();
  // Where the status text is drawn (empty without one).
  QRect statusBox() const;

  QString title_;
  QString statusText_;
  std::optional<QRect> emblemBox_;
};

}  // namespace cb::platform
