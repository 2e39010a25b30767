#include "app/start_up.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/browser_state.h"
#include "app/main_window.h"
#include "files/run_directory.h"
#include "platform/sys/process.h"
#include "platform/ui/error_box.h"
#include "platform/ui/fonts.h"
#include "platform/ui/gui_gate.h"
#include "platform/ui/qt_text.h"
#include "text/fatal.h"

namespace cb {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool HasDisplay() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

void PresentFatalStop(const Text& caption, const Text& message) {
  platform::ShowErrorBox(platform::ToQString(caption), platform::ToQString(message));
}

int RunCardBrowser(int argc, char** argv) {
  // Qt would abort without a display; say so plainly instead.
  if (!HasDisplay()) {
    std::fputs("card-browser: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset)\n",
               stderr);
    return 1;
  }
  InitRunDirectory();
  std::atexit(ReleaseAtExit);
  RegisterExitRoutine(ReleaseAtExit);

  QApplication app(argc, argv);
  QApplication::setFont(platform::MakeFont(platform::DefaultFace(), 0));
  SetFatalPresenter(PresentFatalStop);

  auto* window = new MainWindow(RunDirectory());
  platform::OpenGuiGate(window);
  window->raiseCreationEvents();
  window->showInPlacement();
  const int status = app.exec();

  // Workers still running find the gate closed; then the widgets go, which
  // drops their queued calls and wakes them.
  platform::CloseGuiGate();
  delete window;
  SetFatalPresenter(nullptr);
  if (RunningReloads.load() > 0) {
    // Background threads still running (a card panel run perhaps blocked in
    // a request for minutes) would meet static destructors: end without
    // waiting for them.
    ReleaseAtExit();
    platform::ExitProcessNow(status);
  }
  return status;
}

}  // namespace cb
