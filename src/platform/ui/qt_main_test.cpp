// The test main of the Qt layer.
#include "testing/offscreen_test_main.h"

int main(int argc, char** argv) { return cb::platform::RunQtTests(argc, argv); }
