// Linked into card-browser-timed only, beside the program's own main: the
// shipped card-browser does not have it. Installed when the application
// object is made; watches CardList's viewport once it holds cards. Also
// notes where start-up time goes ("stage <name> <ns>" lines): loading and
// static set-up, the application object, the window's first show. With
// CB_BENCH_END_AT_FIRST_PAINT=1 in its environment it ends at once after the
// first painted card: its peak memory is then what the start took, before
// the search index is read.
#include <QAbstractItemView>
#include <cstdio>
#include <cstdlib>

#include "bench/app/first_paint_probe.h"

namespace {

void Stage(const char* name) {
  std::printf("stage %s %lld\n", name, cb::bench::MonotonicNs());
  std::fflush(stdout);
}

// Runs with the program's static initialisers, after the libraries are loaded.
const bool loaded = (Stage("loaded"), true);

class ShowProbe : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!shown_ && event->type() == QEvent::Show && watched->objectName() == "MainWindow") {
      shown_ = true;
      Stage("window-shown");
    }
    return false;
  }

 private:
  bool shown_ = false;
};

void InstallCardPaintProbe() {
  Stage("application");
  QCoreApplication::instance()->installEventFilter(new ShowProbe(QCoreApplication::instance()));
  new cb::bench::FirstPaintProbe([](QWidget* widget) {
    auto* list = qobject_cast<QAbstractItemView*>(widget->parentWidget());
    return list && list->objectName() == QLatin1String("CardList") && list->viewport() == widget &&
           list->model() && list->model()->rowCount() > 0;
  }, [] {
    if (std::getenv("CB_BENCH_END_AT_FIRST_PAINT")) std::_Exit(0);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallCardPaintProbe)
