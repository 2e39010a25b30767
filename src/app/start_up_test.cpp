/*
 * Tests the fatal-stop box and a start without a display. A repeating timer finds the modal box,
 * records what it shows and presses OK. This happens both when the box is shown on the test's
 * thread and when a worker asks for it through the GUI gate. A child process of the built program,
 * run without the display variables, must fail with a single line.
 */
#include "app/start_up.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/ui/gui_gate.h"
#include "text/local.h"
#include "testing/qt_try.h"

namespace cb {
namespace {

// Presses OK on the next modal box after noting what it showed.
struct BoxWatcher {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = -1;
  bool seen = false;

  // Polls every 10 ms on the context's thread until a message box is the active modal widget, then
  // stops after the first box; the timer is a child of the context and is deleted with it.
  void ArmOn(QObject* context) {
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [this, timer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      seen = true;
      timer->stop();
      // Clicking OK ends the box's modal loop, so the presenter returns.
      box->button(QMessageBox::Ok)->click();
    });
    timer->start(10);
  }
};

TEST(FatalBoxTest, ShownCaptionedWithErrorIconAndOneOkButton) {
  QObject context;
  BoxWatcher watcher;
  watcher.ArmOn(&context);
  PresentFatalStop(LocalText("错误"), LocalText("运行时出错!\r\n"));
  ASSERT_TRUE(watcher.seen);
  EXPECT_EQ(watcher.caption, QString::fromUtf8("错误"));
  EXPECT_EQ(watcher.text, QString::fromUtf8("运行时出错!\r\n"));
  EXPECT_EQ(watcher.icon, QMessageBox::Critical);
  EXPECT_EQ(watcher.buttons, 1);
}

TEST(FatalBoxTest, FromAWorkerTheGuiThreadShowsItWhileTheWorkerWaits) {
  QObject receiver;
  platform::OpenGuiGate(&receiver);
  BoxWatcher watcher;
  watcher.ArmOn(&receiver);
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    PresentFatalStop(LocalText("错误"), Text("worker"));
    returned = true;
  });
  // QTRY polls while processing events, which lets this thread show the box the worker handed
  // over; seen, checked afterwards, shows the worker waited for the OK.
  QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 10000);
  worker.join();
  platform::CloseGuiGate();
  EXPECT_TRUE(watcher.seen) << "the worker returned before the box was acknowledged";
  EXPECT_EQ(watcher.text, "worker");
}

TEST(StartUpTest, WithoutADisplayTheProgramSaysSoAndExits) {
  const QString program = QCoreApplication::applicationDirPath() + "/card-browser";
  if (!QFileInfo::exists(program)) GTEST_SKIP() << "card-browser not built beside the tests";
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With all three variables removed, HasDisplay is false.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  process.setProcessEnvironment(env);
  process.start(program, {});
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(process.exitCode(), 0);
  const QString err = QString::fromUtf8(process.readAllStandardError());
  // Exactly one newline: the program writes one line and nothing else.
  EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("display")) << err.toStdString();
}

}  // namespace
}  // namespace cb
