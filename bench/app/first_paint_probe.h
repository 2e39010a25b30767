// Notes when the cards are first painted: the first paint event of the
// widget that shows them is let through at once, and when it has been
// painted the time goes to standard output as "first-card-paint <ns>"
// (CLOCK_MONOTONIC). The same probe goes into every program compared.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <functional>

#include "bench/app/monotonic_clock.h"

namespace cb::bench {

class FirstPaintProbe : public QObject {
 public:
  // isCardView tells the widget that shows the cards (once it has some);
  // `painted`, when given, runs once the time is out.
  explicit FirstPaintProbe(std::function<bool(QWidget*)> isCardView, std::function<void()> painted = {})
      : QObject(QCoreApplication::instance()), isCardView_(std::move(isCardView)), painted_(std::move(painted)) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || inside_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    if (!isCardView_(static_cast<QWidget*>(watched))) return false;
    // Deliver it now (through the widget's own filters), then take the time.
    inside_ = true;
    QCoreApplication::sendEvent(watched, event);
    inside_ = false;
    done_ = true;
    std::printf("first-card-paint %lld\n", MonotonicNs());
    std::fflush(stdout);
    if (painted_) painted_();
    return true;
  }

 private:
  std::function<bool(QWidget*)> isCardView_;
  std::function<void()> painted_;
  bool inside_ = false;
  bool done_ = false;
};

}  // namespace cb::bench
