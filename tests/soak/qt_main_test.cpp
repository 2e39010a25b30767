// The soak test's main: a real QApplication on the offscreen platform.
#include "testing/offscreen_test_main.h"

int main(int argc, char** argv) { return cb::platform::RunQtTests(argc, argv); }
