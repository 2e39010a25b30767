/*
 * Sends an error message to stderr when the application object is not a QApplication (no widgets
 * can be shown). Otherwise it shows a modal box directly on the GUI thread. From any other thread
 * the box is handed to the GUI thread through the gate, and stderr is used when the gate is closed
 * or the work is dropped.
 */
#include "platform/ui/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

#include "platform/ui/gui_gate.h"

namespace cb::platform {
namespace {

void ShowHere(const QString& caption, const QString& message) {
  QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok);
  box.exec();
}

void WriteToStderr(const QString& caption, const QString& message) {
  std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), message.toUtf8().constData());
  std::fflush(stderr);
}

}  // namespace

void ShowErrorBox(const QString& caption, const QString& message) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app)) {
    WriteToStderr(caption, message);
    return;
  }
  if (app->thread() == QThread::currentThread()) {
    ShowHere(caption, message);
    return;
  }
  // Capturing by reference holds because RunOnGuiThread waits until the work has run or been
  // dropped.
  if (!RunOnGuiThread([&] { ShowHere(caption, message); })) WriteToStderr(caption, message);
}

}  // namespace cb::platform
