// app-reload-stall-bench: the longest stall of the window's thread while
// reloads run. The real main window over a run folder (its untranslated
// descriptions answered by an in-process stand-in service), a 1 ms timer on
// the window's thread, and the largest gap between its ticks: first with
// the window idle for a while (what the machine itself gives), then while
// role after role is clicked, one reload at a time and then a click every
// 20 ms (reloads superseding each other). Three data sets, each in a fresh
// process: the sample, the sample with 5600 x 5600 pictures (about 7 MB
// each), the sample with 10 MB descriptions. Goal: no gap above 8 ms
// during reloads. A real-time witness thread on each processor tells where
// the processor itself stood still (a virtual machine's host not running
// it, a late timer interrupt); each gap less that time is also reported.
// CB_BENCH_NO_WITNESS=1 leaves the witnesses out.
//
//   app-reload-stall-bench [rounds]  (default 24 clicks per scenario; a
//                                     quarter of that, at least 4, for the
//                                     big data sets)
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/app/bench_support.h"
#include "bench/app/window_probe.h"
#include "testing/fake_translation_service.h"

namespace {

namespace bench = cb::bench;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Clock;

constexpr char kRoundsVariable[] = "CB_BENCH_STALL_ROUNDS";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// In the child: the window over the working folder, the three scenarios.
int MeasureStalls(int argc, char** argv, int rounds) {
  cb::testsupport::FakeTranslationService service(
      {.glossary = cb::testsupport::ReadGlossary(cb::testsupport::SampleGlossaryPath()), .yielding = true});
  QApplication app(argc, argv);
  bench::OpenWindow open(fs::current_path(), service.Url());
  cb::MainWindow& window = open.window();
  bench::RunEventsFor(1000ms);  // shown, painted, settled
  const int roleCount = window.roleList()->itemCount();
  const auto reloadsDone = [&open] { return open.Settled(); };
  bench::RunEventsUntil(reloadsDone);

  bench::TickGaps ticks;
  const char* witnesses = ticks.witnessed()                    ? "real-time, one a processor"
                          : std::getenv("CB_BENCH_NO_WITNESS") ? "none (CB_BENCH_NO_WITNESS)"
                                                               : "ordinary threads (no right to real time)";
  std::printf("  machine witnesses: %s\n", witnesses);
  bench::PrintGapHeader("window-thread tick gaps (ms)");
  auto start = Clock::now();
  ticks.Record(true);
  bench::RunEventsFor(3000ms);
  ticks.Record(false);
  const bench::GapFigures idle = bench::Summarise(ticks.Take());
  bench::PrintGapRow("idle window", idle, SecondsSince(start));

  // One reload at a time: each click's reload runs to its end.
  std::vector<double> reloadMs;
  start = Clock::now();
  ticks.Record(true);
  for (int i = 0; i < rounds; ++i) {
    const auto begun = Clock::now();
    bench::ClickRole(window, (i + 1) % roleCount);
    bench::RunEventsUntil(reloadsDone, 120s);
    reloadMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
  }
  ticks.Record(false);
  const bench::GapFigures one = bench::Summarise(ticks.Take());
  bench::PrintGapRow("reloads one after another", one, SecondsSince(start));

  // Quick succession: a click every 20 ms, reloads overlapping.
  start = Clock::now();
  ticks.Record(true);
  for (int i = 0; i < rounds; ++i) {
    bench::ClickRole(window, i % roleCount);
    bench::RunEventsFor(20ms);
  }
  bench::RunEventsUntil(reloadsDone, 120s);
  ticks.Record(false);
  const bench::GapFigures quick = bench::Summarise(ticks.Take());
  bench::PrintGapRow("clicks every 20 ms (overlapping)", quick, SecondsSince(start));

  std::printf("  one reload, click to its last translation: median %.1f ms\n", bench::Median(reloadMs));
  bench::ReportStalls(idle, bench::Larger(one, quick));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* child = std::getenv(kRoundsVariable)) return MeasureStalls(argc, argv, std::atoi(child));
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
  bench::VirtualDisplay display;
  struct DataSet {
    const char* name;
    std::function<bool(const fs::path&)> vary;
    int rounds;
  };
  const int heavy = std::max(4, rounds / 4);
  const std::vector<DataSet> sets = {
      {"sample", [](const fs::path&) { return true; }, rounds},
      {"pictures 5600x5600 (7 MB)",
       [](const fs::path& f) { return bench::ReplacePictures(f, bench::NoisyJpeg(5600), {}); }, heavy},
      {"descriptions of 10 MB",
       [](const fs::path& f) { return bench::SetLongDescriptions(f, 10u << 20); }, heavy},
  };
  std::printf("display: %s\n", display.description().c_str());
  std::vector<bench::StallFigures> figures;
  for (const DataSet& set : sets) {
    std::printf("\n%s: %d clicks per scenario\n", set.name, set.rounds);
    std::fflush(stdout);
    figures.push_back(bench::RunStallChild(false, set.vary, kRoundsVariable, set.rounds));
  }
  std::printf("\n%-30s %14s %24s %7s %20s %22s\n", "data set", "idle max (ms)", "largest in reloads (ms)",
              "ratio", "busiest gap, CPU", "largest, machine's out");
  bool met = true, ownMet = true;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const bench::StallFigures& f = figures[i];
    std::printf("%-30s %14.2f %24.2f %6.1fx %17.2f ms %19.2f ms\n", sets[i].name, f.idle, f.largest,
                f.idle > 0 ? f.largest / f.idle : 0, f.largestCpu, f.largestOwn);
    met = met && f.largest >= 0 && f.largest <= 8;
    ownMet = ownMet && f.largestOwn >= 0 && f.largestOwn <= 8;
  }
  std::printf("goal: no stall above 8 ms during reloads: %s\n", bench::Verdict(met));
  std::printf("the same, less the time the processor itself stood still: %s\n", bench::Verdict(ownMet));
  return 0;
}
