// The program's start-up, message loop and end.
#pragma once

#include "base/types.h"

namespace cb {

// True when a display or a Qt platform is named: DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM set and not empty.
bool HasDisplay();

// The whole program: command line, run directory, exit routine, the browser
// with its window from its form, creation events, shown maximised, message
// loop. --help, --version and a refused command line end before any window;
// without a display it says so in one line on stderr and returns 1. Returns
// the exit status.
int RunCardBrowser(int argc, char** argv);

// The fatal stop's presenter: a modal box captioned as given, error icon,
// one OK button (handed to the window's thread from a worker).
void PresentFatalStop(const Text& caption, const Text& message);

}  // namespace cb
