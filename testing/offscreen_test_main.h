// The body of a Qt test program's main: a real QApplication on the offscreen
// platform unless the environment names another, then every GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace cb::platform {

inline int RunQtTests(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace cb::platform
