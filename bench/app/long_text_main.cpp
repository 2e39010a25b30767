// app-long-text-bench: the window thread's longest stall while the card list
// scrolls and repaints, with every description 10 MB long (an English piece
// and a 10 MB stored Chinese translation) against the sample's own
// descriptions. The real main window, maximised, in a fresh process per data
// set: a 1 ms timer on the window's thread and the largest gap between its
// ticks, first idle, then while the list scrolls down and up in 30-pixel
// steps every 16 ms with a full repaint every fourth step (bounded to 60 s).
//
//   app-long-text-bench [steps]   (default 120 scroll steps)
#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/app/bench_support.h"
#include "bench/app/window_probe.h"

namespace {

namespace bench = cb::bench;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Clock;

constexpr char kStepsVariable[] = "CB_BENCH_SCROLL_STEPS";
constexpr std::size_t kLongText = 10u << 20;

// In the child: the window over the working folder, idle, then scrolling.
int MeasureScrolling(int argc, char** argv, int steps) {
  QApplication app(argc, argv);
  const auto opening = Clock::now();
  bench::OpenWindow open(fs::current_path());
  bench::RunEventsFor(1000ms);
  std::printf("  window made, shown and settled in %.1f s\n",
              std::chrono::duration<double>(Clock::now() - opening).count());
  cb::platform::IcoListboxEx* cards = open.window().cardList();
  QScrollBar* bar = cards->verticalScrollBar();

  bench::TickGaps ticks;
  const bench::GapFigures idle = bench::RecordIdleWindow(ticks);

  auto start = Clock::now();
  int done = 0;
  ticks.Record(true);
  for (int direction = 1; done < steps && Clock::now() - start < 60s; ++done) {
    if (bar->value() >= bar->maximum()) direction = -1;
    if (bar->value() <= bar->minimum()) direction = 1;
    bar->setValue(bar->value() + 30 * direction);
    if (done % 4 == 3) cards->viewport()->update();
    bench::RunEventsFor(16ms);
  }
  ticks.Record(false);
  const bench::GapFigures scrolling = bench::Summarise(ticks.Take());
  char label[64];
  std::snprintf(label, sizeof label, "scrolling (%d steps, range %d px)", done, bar->maximum());
  bench::PrintGapRow(label, scrolling, std::chrono::duration<double>(Clock::now() - start).count());
  bench::ReportStalls(idle, scrolling);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* child = std::getenv(kStepsVariable)) return MeasureScrolling(argc, argv, std::atoi(child));
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  bench::VirtualDisplay display;
  std::printf("display: %s; %d scroll steps\n", display.description().c_str(), steps);
  struct DataSet {
    const char* name;
    std::function<bool(const fs::path&)> vary;
    bench::StallFigures figures;
  };
  std::vector<DataSet> sets = {
      {"sample descriptions", [](const fs::path&) { return true; }, {}},
      {"descriptions of 10 MB", [](const fs::path& f) { return bench::SetLongDescriptions(f, kLongText); }, {}},
  };
  for (DataSet& set : sets) {
    std::printf("\n%s\n", set.name);
    std::fflush(stdout);
    set.figures = bench::RunStallChild(true, set.vary, kStepsVariable, steps);
  }
  std::printf("\n%-26s %14s %24s %20s\n", "data set", "idle max (ms)", "largest while scrolling",
              "busiest gap, CPU");
  for (const DataSet& set : sets)
    std::printf("%-26s %14.2f %21.2f ms %17.2f ms\n", set.name, set.figures.idle, set.figures.largest,
                set.figures.largestCpu);
  const double sampleMs = sets[0].figures.largest, longMs = sets[1].figures.largest;
  const double ratio = sampleMs > 0 ? longMs / sampleMs : 0;
  std::printf("10 MB against the sample: %.1fx; goal: largest stall <= 8 ms with 10 MB descriptions: %s\n",
              ratio, bench::Verdict(longMs >= 0 && longMs <= 8));
  return 0;
}
