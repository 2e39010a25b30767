// Ending the message loop on SIGTERM and SIGINT.
#pragma once

namespace cb::platform {

// Catches SIGTERM and SIGINT (platform/sys/quit_signals.h); once the
// application object exists, either signal quits its message loop the way
// closing the window does, so the normal exit runs. Call once, first thing in
// main, before any thread starts.
void QuitOnSignals();

}  // namespace cb::platform
