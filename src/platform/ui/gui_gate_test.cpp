#include "platform/ui/gui_gate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <thread>

#include "testing/qt_try.h"

namespace cb::platform {
namespace {

TEST(GuiGateTest, WorkRunsOnTheGuiThreadAndTheWorkerWaits) {
  QObject receiver;
  OpenGuiGate(&receiver);
  std::atomic<bool> finished{false};
  bool onGui = false;
  bool ran = false;
  std::thread worker([&] {
    ran = RunOnGuiThread([&] { onGui = QThread::currentThread() == qApp->thread(); });
    finished = true;
  });
  QTRY_VERIFY(finished.load());
  worker.join();
  CloseGuiGate();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(onGui);
}

TEST(GuiGateTest, OnTheGuiThreadWorkRunsAtOnce) {
  QObject receiver;
  OpenGuiGate(&receiver);
  int calls = 0;
  EXPECT_TRUE(RunOnGuiThread([&] { ++calls; }));
  EXPECT_EQ(calls, 1);
  CloseGuiGate();
}

TEST(GuiGateTest, ClosedGateRefusesAndDroppedWorkWakesTheWorker) {
  EXPECT_FALSE(RunOnGuiThread([] { ADD_FAILURE() << "ran through a closed gate"; }));

  auto* receiver = new QObject;
  OpenGuiGate(receiver);
  std::atomic<int> result{-1};
  std::thread worker([&] { result = RunOnGuiThread([] { ADD_FAILURE() << "dropped work ran"; }) ? 1 : 0; });
  // Let the worker post, then close and destroy the receiver without running
  // the event loop: the queued work is dropped and the worker must wake.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  CloseGuiGate();
  delete receiver;
  worker.join();
  // Either the worker found the gate closed or its posted work was dropped.
  EXPECT_EQ(result.load(), 0);
}

}  // namespace
}  // namespace cb::platform
