// The main of the window tests: a real window on the offscreen platform.
#include <string>

#include "testing/browser_test_support.h"
#include "testing/offscreen_test_main.h"
#include "testing/translation_service.h"

namespace cb::apptest {

void PointTranslationsAt(const std::string& url) { BrowserTest::PointAt(url); }

void StopPointingAt(const std::string& url) {
  if (BrowserTest::TestServiceUrl() == url) PointTranslationsAt("https://127.0.0.1:9/none");
}

}  // namespace cb::apptest

int main(int argc, char** argv) { return cb::platform::RunQtTests(argc, argv); }
