// The test main of the card browser: a real window on the offscreen platform.
#include "testing/offscreen_test_main.h"

int main(int argc, char** argv) { return cb::platform::RunQtTests(argc, argv); }
