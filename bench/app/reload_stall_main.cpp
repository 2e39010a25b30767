// app-reload-stall-bench: the longest stall of the window's thread while
// reloads run. The real main window over the sample data (its untranslated
// descriptions answered by the in-process stand-in service), a 1 ms timer
// on the window's thread, and the largest gap between its ticks: first with
// the window idle for a while (what the machine itself gives), then while
// role after role is selected, one reload at a time and then in quick
// succession. Goal: no gap above 16 ms during reloads.
//
//   app-reload-stall-bench [rounds]     (default 24 selections per scenario)
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/browser_state.h"
#include "app/main_window.h"
#include "bench/app/bench_support.h"
#include "platform/ui/fonts.h"
#include "platform/ui/gui_gate.h"
#include "testing/translation_endpoint.h"
#include "text/local.h"
#include "tools/translation_standin.h"
#include "translate/translation_url.h"

namespace cb {

// This program's endpoint: its own stand-in service.
Text TranslationUrl() { return Text(testsupport::TranslationEndpoint::Get()); }

}  // namespace cb

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Gaps between the ticks of a 1 ms timer on the window's thread.
class TickGaps {
 public:
  TickGaps() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      if (recording_) gaps_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
      last_ = now;
    });
    last_ = Clock::now();
    timer_.start(1);
  }
  void Record(bool on) {
    last_ = Clock::now();
    recording_ = on;
  }
  std::vector<double> Take() { return std::exchange(gaps_, {}); }

 private:
  QTimer timer_;
  Clock::time_point last_;
  bool recording_ = false;
  std::vector<double> gaps_;
};

void RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  const auto deadline = Clock::now() + limit;
  while (!done() && Clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void RunEventsFor(std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  RunEventsUntil([&] { return Clock::now() >= until; });
}

struct Figures {
  double max = 0, p99 = 0, median = 0;
  std::size_t ticks = 0, over16 = 0;
};

Figures Summarise(std::vector<double> gaps) {
  Figures f;
  if (gaps.empty()) return f;
  std::sort(gaps.begin(), gaps.end());
  f.ticks = gaps.size();
  f.max = gaps.back();
  f.p99 = gaps[gaps.size() * 99 / 100];
  f.median = gaps[gaps.size() / 2];
  f.over16 = static_cast<std::size_t>(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 16; }));
  return f;
}

void Print(const char* what, const Figures& f, double seconds) {
  std::printf("  %-34s %8.2f %8.2f %8.2f %8zu %6zu %8.1f\n", what, f.max, f.p99, f.median, f.ticks,
              f.over16, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
  cb::bench::VirtualDisplay display;
  cb::bench::ScratchFolder folder("cb-stall-bench");
  if (folder.path().empty() || !cb::bench::MakeSampleRunFolder(folder.path(), false)) return 1;
  cb::standin::TranslationStandin service(cb::standin::ReadGlossary(CB_STANDIN_GLOSSARY), {});
  cb::testsupport::TranslationEndpoint::Set(service.Url());

  QApplication app(argc, argv);
  QApplication::setFont(cb::platform::MakeFont(cb::platform::DefaultFace(), 0));
  auto* window = new cb::MainWindow(cb::LocalText(folder.path().string()));
  cb::platform::OpenGuiGate(window);
  window->raiseCreationEvents();
  window->showInPlacement();
  RunEventsFor(1000ms);  // shown, painted, settled
  const int roleCount = window->roleList()->itemCount();
  std::printf("display: %s; %d roles; %d selections per scenario\n", display.description().c_str(),
              roleCount, rounds);

  TickGaps ticks;
  std::printf("  %-34s %8s %8s %8s %8s %6s %8s\n", "GUI-thread tick gaps (ms)", "max", "p99",
              "median", "ticks", ">16ms", "span s");

  // The machine's own floor: the window idle.
  auto start = Clock::now();
  ticks.Record(true);
  RunEventsFor(3000ms);
  ticks.Record(false);
  Print("idle window", Summarise(ticks.Take()),
        std::chrono::duration<double>(Clock::now() - start).count());

  // One reload at a time: each selection's reload runs to its end.
  std::vector<double> reloadMs;
  start = Clock::now();
  ticks.Record(true);
  for (int i = 0; i < rounds; ++i) {
    const auto begun = Clock::now();
    window->roleList()->setCurrentItem((i + 1) % roleCount);
    cb::OnRoleSelected(*window);
    RunEventsUntil([] { return cb::RunningReloads.load() == 0; });
    reloadMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
  }
  ticks.Record(false);
  const Figures one = Summarise(ticks.Take());
  Print("reloads one after another", one, std::chrono::duration<double>(Clock::now() - start).count());

  // Quick succession: a new selection every 20 ms, reloads overlapping.
  start = Clock::now();
  ticks.Record(true);
  for (int i = 0; i < rounds; ++i) {
    window->roleList()->setCurrentItem(i % roleCount);
    cb::OnRoleSelected(*window);
    RunEventsFor(20ms);
  }
  RunEventsUntil([] { return cb::RunningReloads.load() == 0; });
  ticks.Record(false);
  const Figures quick = Summarise(ticks.Take());
  Print("selections every 20 ms (overlap)", quick,
        std::chrono::duration<double>(Clock::now() - start).count());

  std::sort(reloadMs.begin(), reloadMs.end());
  std::printf("  one reload, selection to its last translation: median %.1f ms\n",
              reloadMs[reloadMs.size() / 2]);
  const double worst = std::max(one.max, quick.max);
  std::printf("  largest stall during reloads %.2f ms   goal <= 16 ms  %s\n", worst,
              worst <= 16 ? "met" : "MISSED");

  cb::platform::CloseGuiGate();
  delete window;
  RunEventsUntil([] { return cb::RunningReloads.load() == 0; });
  return 0;
}
