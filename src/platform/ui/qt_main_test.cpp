// The test main of the Qt layer.
#include "platform/ui/offscreen_test_main.h"

int main(int argc, char** argv) { return cb::platform::RunQtTests(argc, argv); }
