// app-startup-bench: launch to the first painted card, and peak memory, of
// card-browser (as card-browser-timed, the same program with a paint probe)
// against minimal-cards, a plain Qt window painting the same sixteen cards.
// Both run from one folder holding the sample data with stored translations
// (no network), on Xvfb with openbox when there is no display. Runs alternate
// between the two programs after one unmeasured launch of each; the medians
// are compared, and the spread of the per-round ratios shows how far one
// run's figure can be trusted.
//
//   app-startup-bench [runs]        (default 15 runs of each)
//   app-startup-bench --prepare DIR (only make the run folder, for a closer look)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/app/bench_support.h"
#include "testing/child_process.h"

namespace {

namespace bench = cb::bench;

struct Side {
  std::vector<double> ms, mb;
  std::map<std::string, std::vector<double>> stages;

  void Add(const bench::Launch& launch) {
    ms.push_back(launch.firstPaintMs);
    mb.push_back(launch.maxRssMb);
    for (const auto& [name, at] : launch.stageMs) stages[name].push_back(at);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--prepare") {
    const std::filesystem::path folder = argv[2];
    const bool made = bench::MakeSampleRunFolder(folder, true) &&
                      !cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, folder).empty() &&
                      !cb::testsupport::PlaceProgram(CB_MINIMAL_PROGRAM, folder).empty();
    return made ? 0 : 1;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  bench::VirtualDisplay display;
  bench::ScratchFolder folder("cb-startup-bench");
  if (folder.path().empty() || !bench::MakeSampleRunFolder(folder.path(), true)) {
    std::fprintf(stderr, "cannot make the run folder\n");
    return 1;
  }
  const auto browser = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, folder.path());
  const auto minimal = cb::testsupport::PlaceProgram(CB_MINIMAL_PROGRAM, folder.path());
  if (browser.empty() || minimal.empty()) {
    std::fprintf(stderr, "cannot place the programs\n");
    return 1;
  }
  std::printf("display: %s; %d runs each, alternating\n", display.description().c_str(), runs);

  // One unmeasured launch of each warms the file cache.
  bench::LaunchToFirstPaint(browser);
  bench::LaunchToFirstPaint(minimal);
  Side b, m;
  std::vector<double> roundRatios;
  for (int i = 0; i < runs; ++i) {
    const bench::Launch one = bench::LaunchToFirstPaint(browser);
    const bench::Launch other = bench::LaunchToFirstPaint(minimal);
    if (one.firstPaintMs < 0 || other.firstPaintMs < 0) return 1;
    b.Add(one);
    m.Add(other);
    roundRatios.push_back(one.firstPaintMs / other.firstPaintMs);
  }
  const double bMs = bench::Median(b.ms), mMs = bench::Median(m.ms);
  std::printf("launch to first painted card (ms)  median    min    p25    p75\n");
  for (const auto* side : {&b, &m})
    std::printf("  %-32s %7.1f %6.1f %6.1f %6.1f\n", side == &b ? "card-browser" : "minimal Qt window",
                bench::Median(side->ms), bench::Min(side->ms), bench::Percentile(side->ms, 25),
                bench::Percentile(side->ms, 75));
  std::printf("  ratio (medians)                  %7.2fx   goal <= 1.10x  %s\n", bMs / mMs,
              bench::Verdict(bMs / mMs <= 1.10));
  std::printf("  ratio (minimums, the least disturbed runs) %.2fx\n", bench::Min(b.ms) / bench::Min(m.ms));
  std::printf("  per-round ratios: median %.2fx, p25 %.2fx, p75 %.2fx, min %.2fx, max %.2fx\n",
              bench::Median(roundRatios), bench::Percentile(roundRatios, 25),
              bench::Percentile(roundRatios, 75), bench::Min(roundRatios), bench::Max(roundRatios));
  for (auto* side : {&b, &m}) {
    std::printf("  %s stages (median ms from launch):", side == &b ? "card-browser" : "minimal");
    for (const char* name : {"loaded", "application", "window-shown"})
      std::printf(" %s %.1f", name, bench::Median(side->stages[name]));
    std::printf("\n");
  }
  const double bMb = bench::Median(b.mb), mMb = bench::Median(m.mb);
  std::printf("peak memory, max RSS (MB)          median\n");
  std::printf("  card-browser                     %7.1f\n", bMb);
  std::printf("  minimal Qt window                %7.1f\n", mMb);
  std::printf("  difference                       %7.1f      goal <= 25 MB  %s\n", bMb - mMb,
              bench::Verdict(bMb - mMb <= 25));
  return 0;
}
