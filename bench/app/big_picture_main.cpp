// app-big-picture-bench: the sample layout with pictures as users have them
// against the same layout with the sample's small pictures:
//   noisy 5600    every card picture and role picture a 5600 x 5600 JPEG of
//                 about 7 MB (smooth colour fields with grain)
//   gradient 5600 the same size as plain gradients (about 0.5 MB), the frame too
//   crafted 5600  2-3 KB JPEGs whose headers claim 5600 x 5600
// For each: launch to the first painted card and peak memory, measured from
// outside (runs alternate between the data sets; medians), and role switches
// in the real window, each from the click on a role until the card list
// holds every card's picture, frame, name and description (in a
// fresh process per data set). Translations are stored: no network.
//
//   app-big-picture-bench [runs] [switches]   (default 5 runs, 6 switches)
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/app/bench_support.h"
#include "bench/app/window_probe.h"
#include "testing/child_process.h"

namespace {

namespace bench = cb::bench;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSide = 5600;
constexpr char kSwitchVariable[] = "CB_BENCH_ROLE_SWITCHES";

// In the child: the window over the run folder (the working folder), then
// `switches` role switches, each printed as "role-switch-ms <ms>".
int TimeRoleSwitches(int argc, char** argv, int switches) {
  QApplication app(argc, argv);
  bench::OpenWindow open(fs::current_path());
  cb::MainWindow& window = open.window();
  bench::RunEventsFor(1000ms);
  bench::RunEventsUntil([&open] { return open.Settled(); });
  const int roles = window.roleList()->itemCount();
  for (int i = 1; i <= switches && roles > 1; ++i) {
    const double ms = bench::TimeRoleSwitch(window, i % roles, 120s);
    std::printf("role-switch-ms %.2f\n", ms);
    std::fflush(stdout);
    bench::RunEventsUntil([&open] { return open.Settled(); });
    bench::RunEventsFor(200ms);
  }
  return 0;
}

struct DataSet {
  const char* name;
  std::function<bool(const fs::path&)> vary;  // applied to a sample run folder
  fs::path program;
  std::unique_ptr<bench::ScratchFolder> folder;
  std::vector<double> ms, mb, switchMs;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int switches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
  if (const char* child = std::getenv(kSwitchVariable)) return TimeRoleSwitches(argc, argv, std::atoi(child));

  bench::VirtualDisplay display;
  std::printf("display: %s; %d runs of each data set, alternating; %d role switches each\n",
              display.description().c_str(), runs, switches);
  std::printf("making the pictures (cached in the temporary folder after the first run)...\n");
  std::fflush(stdout);
  std::vector<DataSet> sets;
  sets.push_back({"small (sample)", [](const fs::path&) { return true; }, {}, {}, {}, {}, {}});
  sets.push_back({"noisy 5600x5600", [](const fs::path& f) {
                    return bench::ReplacePictures(f, bench::NoisyJpeg(kSide), {.cards = true, .roles = true});
                  }, {}, {}, {}, {}, {}});
  sets.push_back({"gradient 5600x5600", [](const fs::path& f) {
                    return bench::ReplacePictures(f, bench::GradientJpeg(kSide),
                                                  {.cards = true, .roles = true, .frame = true});
                  }, {}, {}, {}, {}, {}});
  sets.push_back({"crafted header 5600x5600", [](const fs::path& f) {
                    return bench::ReplacePictures(f, bench::CraftedJpeg(kSide), {.cards = true, .roles = true});
                  }, {}, {}, {}, {}, {}});
  for (DataSet& set : sets) {
    set.folder = std::make_unique<bench::ScratchFolder>("cb-big-picture-bench");
    const fs::path& folder = set.folder->path();
    if (folder.empty() || !bench::MakeSampleRunFolder(folder, true) || !set.vary(folder) ||
        (set.program = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, folder)).empty()) {
      std::fprintf(stderr, "cannot make the run folder for %s\n", set.name);
      return 1;
    }
  }
  for (const char* name : {"noisy-5600.jpg", "gradient-5600.jpg", "crafted-5600.jpg"}) {
    std::error_code ignored;
    const auto size = fs::file_size(fs::temp_directory_path() / "cb-bench-cache" / name, ignored);
    std::printf("  %-20s %10.1f KB\n", name, static_cast<double>(size) / 1024.0);
  }

  for (DataSet& set : sets) bench::LaunchToFirstPaint(set.program);  // warms the file cache
  for (int i = 0; i < runs; ++i) {
    for (DataSet& set : sets) {
      const bench::Launch launch = bench::LaunchToFirstPaint(set.program, {}, 120000);
      if (launch.firstPaintMs < 0) return 1;
      set.ms.push_back(launch.firstPaintMs);
      set.mb.push_back(launch.maxRssMb);
    }
  }
  const fs::path self = bench::SelfPath();
  for (DataSet& set : sets) {
    const std::string output = bench::RunToEnd(
        self, set.folder->path(), {std::string(kSwitchVariable) + "=" + std::to_string(switches)},
        switches * 150000);
    set.switchMs = bench::ValuesOf(output, "role-switch-ms");
  }

  const DataSet& small = sets.front();
  const double smallMs = bench::Median(small.ms), smallMb = bench::Median(small.mb);
  std::printf("\n%-26s %24s %22s %26s\n", "", "launch to first card (ms)", "peak memory (MB)",
              "role switch local fill (ms)");
  std::printf("%-26s %8s %7s %7s %8s %8s %7s %8s %8s\n", "data set", "median", "min", "ratio", "median",
              "+MB", "median", "max", "switches");
  bool met = true;
  for (const DataSet& set : sets) {
    const double ms = bench::Median(set.ms), mb = bench::Median(set.mb);
    const bool complete = !set.switchMs.empty() && bench::Min(set.switchMs) >= 0;
    std::printf("%-26s %8.1f %7.1f %6.2fx %8.1f %+8.1f %7.1f %8.1f %8zu%s\n", set.name, ms,
                bench::Min(set.ms), ms / smallMs, mb, mb - smallMb, bench::Median(set.switchMs),
                bench::Max(set.switchMs), set.switchMs.size(), complete ? "" : "  (some never completed: -1)");
    if (&set != &small) met = met && ms / smallMs <= 1.5 && mb - smallMb <= 40;
    met = met && complete && bench::Max(set.switchMs) <= 150;
  }
  std::printf("goals: window <= 1.5x the small pictures' time, peak memory <= +40 MB, every role "
              "switch <= 150 ms: %s\n", bench::Verdict(met));
  return 0;
}
