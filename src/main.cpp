// card-browser: the card browser's single window.
#include "app/start_up.h"

int main(int argc, char** argv) { return cb::RunCardBrowser(argc, argv); }
