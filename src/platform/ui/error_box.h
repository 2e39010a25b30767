// The error message box: modal, without owner, error icon, one OK button.
#pragma once

#include <QString>

namespace cb::platform {

// Shows the box and returns when it is closed. From a worker thread the box
// is shown by the GUI thread while the worker waits. Without a running GUI
// (no application object, or the gate closed) the message goes to stderr.
void ShowErrorBox(const QString& caption, const QString& message);

}  // namespace cb::platform
