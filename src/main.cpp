// card-browser: the card browser's single window.
#include "app/start_up.h"
#include "platform/ui/quit_on_signals.h"

int main(int argc, char** argv) {
  cb::platform::QuitOnSignals();
  return cb::RunCardBrowser(argc, argv);
}
