// The window frame component (WindowEx): draws the window's caption band
// across the top of its parent's client area, whatever the parent's width.
// Its stored rectangle becomes the emblem box at the band's left; the title
// is written to the right of it, and the progress of the card translations
// at the band's right end.
#pragma once

#include <QWidget>
#include <optional>

namespace cb::platform {

// How far a run of card translations has come: done (translated), failed
// (nothing came back) and the total the run started with.
struct TranslationProgress {
  int done = 0;
  int failed = 0;
  int total = 0;
};

// What the band shows for the progress: "翻译 <done>/<total>" while some
// are still to come, followed by "  <failed> 未译" when any failed; once
// all have come back only the failed count ("<failed> 未译"), or nothing.
QString TranslationProgressText(const TranslationProgress& progress);

class WindowEx : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString title READ title WRITE setTitle)

 public:
  // Height of the caption band; what lies below it starts at this offset.
  static constexpr int kBandHeight = 31;

  explicit WindowEx(QWidget* parent = nullptr);

  QString title() const { return title_; }
  void setTitle(const QString& title);

  // The translation progress drawn at the band's right end.
  void setTranslationProgress(const TranslationProgress& progress);
  QString translationProgressText() const { return progressText_; }

 signals:
  // The progress text changed (empty: the band shows none).
  void translationProgressChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void spanParent();

  QString title_;
  QString progressText_;
  std::optional<QRect> emblemBox_;
};

}  // namespace cb::platform
