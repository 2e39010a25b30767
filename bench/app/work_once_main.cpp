// app-work-once-bench: what the program keeps between runs, measured in one
// run against the same layout with the sample's small pictures. The big set
// has every card picture and role picture a distinct copy of a noisy
// 5600 x 5600 JPEG (the frame stays small). Each pair of launches starts
// with an empty cache folder of its own:
//   first start    launch to the first painted card with nothing kept
//   second start   the same again, finding what the first start kept
// and, in a fresh process each (the real window in-process), the first visit
// to the second role on a first start and on a second start. The decoder's
// floor is what the cores need to decode the big pictures at the size they
// are drawn (one decode, timed before every round, median, times the
// pictures, over the cores).
// Peak memory is from outside; the store's folder is measured after the
// second start against its bound. Runs alternate between the data sets;
// medians.
//
//   app-work-once-bench [runs]   (default 5)
#include <QApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/cards/card_picture_store.h"
#include "bench/app/bench_support.h"
#include "bench/app/window_probe.h"
#include "platform/ui/picture.h"
#include "testing/child_process.h"

namespace {

namespace bench = cb::bench;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSide = 5600;
constexpr char kVisitVariable[] = "CB_BENCH_VISIT_CACHE";
// The big pictures a first visit decodes (sixteen cards); a first window
// decodes those and the picture of every role it shows (the sample's roles
// all fit in its role list; the frame is small).
constexpr int kVisitPictures = 16;

// In the child: the window over the run folder (the working folder) keeping
// its pictures in `cache`, then the first visit to the second role, printed
// as "visit-ms <ms>".
int TimeFirstVisit(int argc, char** argv, const fs::path& cache) {
  QApplication app(argc, argv);
  bench::OpenWindow open(fs::current_path(), bench::kNoService, cache);
  cb::MainWindow& window = open.window();
  bench::RunEventsFor(500ms);
  bench::RunEventsUntil([&open] { return open.Settled(); }, 120s);
  if (window.roleList()->itemCount() < 2) return 1;
  std::printf("visit-ms %.2f\n", bench::TimeRoleSwitch(window, 1, 120s));
  std::fflush(stdout);
  bench::RunEventsUntil([&open] { return open.Settled(); }, 120s);
  return 0;
}

cb::Bytes FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return cb::Bytes(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// One card picture decoded as the card panel decodes it, in ms (median of five).
double OneDecodeMs(const fs::path& jpeg) {
  const cb::Bytes bytes = FileBytes(jpeg);
  const cb::platform::PictureFit fit{QSize(190, 140), 1.0};
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const cb::platform::Picture picture = cb::platform::FitPictureToBox(cb::platform::LoadImageEx(bytes, fit), fit);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!picture) return -1;
  }
  return bench::Median(ms);
}

// The given number of decodes of the big picture run on `threads` threads at
// once from bytes in memory, nothing else running in this process: what the
// floor's perfect sharing over the cores comes to on this machine (median of
// three, ms).
double ParallelDecodeMs(const fs::path& jpeg, int pictures, int threads) {
  const cb::Bytes bytes = FileBytes(jpeg);
  const cb::platform::PictureFit fit{QSize(190, 140), 1.0};
  std::vector<double> ms;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        for (int i = t; i < pictures; i += threads)
          cb::platform::FitPictureToBox(cb::platform::LoadImageEx(bytes, fit), fit);
      });
    for (std::thread& worker : workers) worker.join();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return bench::Median(ms);
}

std::uint64_t FolderBytes(const fs::path& folder) {
  std::error_code error;
  std::uint64_t total = 0;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file(error)) total += it->file_size(error);
  return total;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct DataSet {
  const char* name;
  std::function<bool(const fs::path&)> vary;
  std::unique_ptr<bench::ScratchFolder> folder;
  fs::path program;
  std::vector<double> firstMs, secondMs, firstMb, secondMb, visitFirstMs, visitSecondMs;
  std::uint64_t storeBytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (const char* cache = std::getenv(kVisitVariable)) return TimeFirstVisit(argc, argv, cache);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  bench::VirtualDisplay display;
  std::printf("display: %s; %d runs of each data set, alternating; load before: %s\n",
              display.description().c_str(), runs, LoadAverage().c_str());
  std::fflush(stdout);
  std::vector<DataSet> sets;
  sets.push_back({"small (sample)", [](const fs::path&) { return true; }, {}, {}, {}, {}, {}, {}, {}, {}, 0});
  sets.push_back({"noisy 5600x5600", [](const fs::path& f) {
                    return bench::ReplacePictures(f, bench::NoisyJpeg(kSide), {.cards = true, .roles = true});
                  }, {}, {}, {}, {}, {}, {}, {}, {}, 0});
  for (DataSet& set : sets) {
    set.folder = std::make_unique<bench::ScratchFolder>("cb-work-once-bench");
    const fs::path& folder = set.folder->path();
    if (folder.empty() || !bench::MakeSampleRunFolder(folder, true) || !set.vary(folder) ||
        (set.program = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, folder)).empty()) {
      std::fprintf(stderr, "cannot make the run folder for %s\n", set.name);
      return 1;
    }
  }
  const int cores = std::clamp(QThread::idealThreadCount(), 1, 4);
  int windowPictures = kVisitPictures;
  for (const auto& entry : fs::directory_iterator(sets.back().folder->path() / "Configuration"))
    windowPictures += entry.is_directory() ? 1 : 0;
  // The decode is timed again before every round and the floor is their
  // median: on a shared machine one core's pace drifts by a tenth and more
  // over a run, and a floor timed once at the start can land at either end.
  std::vector<double> decodes, windowParallel, visitParallel;
  const auto timeDecodes = [&] {
    decodes.push_back(OneDecodeMs(bench::NoisyJpeg(kSide)));
    windowParallel.push_back(ParallelDecodeMs(bench::NoisyJpeg(kSide), windowPictures, cores));
    visitParallel.push_back(ParallelDecodeMs(bench::NoisyJpeg(kSide), kVisitPictures, cores));
  };

  // The file cache warmed: every file read once (a launch reads only the
  // first role's), so that first starts and visits read from memory like
  // the floor's decodes, and one launch of each.
  for (DataSet& set : sets) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(set.folder->path(), error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
      if (it->is_regular_file(error)) FileBytes(it->path());
    bench::LaunchToFirstPaint(set.program, {}, 120000);
  }
  const fs::path self = bench::SelfPath();
  for (int i = 0; i < runs; ++i) {
    timeDecodes();
    for (DataSet& set : sets) {
      bench::ScratchFolder cache("cb-work-once-cache");
      const std::string variable = "XDG_CACHE_HOME=" + cache.path().string();
      const bench::Launch first = bench::LaunchToFirstPaint(set.program, {variable}, 120000);
      const bench::Launch second = bench::LaunchToFirstPaint(set.program, {variable}, 120000);
      if (first.firstPaintMs < 0 || second.firstPaintMs < 0) return 1;
      set.firstMs.push_back(first.firstPaintMs);
      set.secondMs.push_back(second.firstPaintMs);
      set.firstMb.push_back(first.maxRssMb);
      set.secondMb.push_back(second.maxRssMb);
      set.storeBytes = std::max(set.storeBytes, FolderBytes(cache.path() / "card-browser" / "pictures"));

      bench::ScratchFolder visits("cb-work-once-visits");
      const std::string visitVariable = std::string(kVisitVariable) + "=" + (visits.path() / "card-browser").string();
      for (std::vector<double>* into : {&set.visitFirstMs, &set.visitSecondMs}) {
        const std::vector<double> ms = bench::ValuesOf(bench::RunToEnd(self, set.folder->path(), {visitVariable}, 600000), "visit-ms");
        if (ms.empty() || ms.front() < 0) return 1;
        into->push_back(ms.front());
      }
    }
  }

  const DataSet& small = sets[0];
  const DataSet& big = sets[1];
  const auto median = [](const std::vector<double>& v) { return bench::Median(v); };
  const double decodeMs = median(decodes);
  const double windowFloor = windowPictures * decodeMs / cores;
  const double visitFloor = kVisitPictures * decodeMs / cores;
  const double windowParallelMs = median(windowParallel);
  const double visitParallelMs = median(visitParallel);
  std::printf("\none decode of the big picture at the card's size: %.1f ms (median of %zu rounds, %.1f to "
              "%.1f); %d cores; floor: window (%d pictures) %.0f ms, visit (%d) %.0f ms\n",
              decodeMs, decodes.size(), *std::min_element(decodes.begin(), decodes.end()),
              *std::max_element(decodes.begin(), decodes.end()), cores, windowPictures, windowFloor, kVisitPictures, visitFloor);
  std::printf("the same decodes run on %d threads at once from memory: window %.0f ms (%.2fx its floor), "
              "visit %.0f ms (%.2fx)\n",
              cores, windowParallelMs, windowParallelMs / windowFloor, visitParallelMs,
              visitParallelMs / visitFloor);
  std::printf("%-18s %12s %12s %12s %12s %10s %10s %12s\n", "data set", "first start", "second start",
              "visit, 1st", "visit, 2nd", "peak MB 1st", "peak MB 2nd", "store MB");
  for (const DataSet& set : sets)
    std::printf("%-18s %12.1f %12.1f %12.1f %12.1f %10.1f %10.1f %12.1f\n", set.name, median(set.firstMs),
                median(set.secondMs), median(set.visitFirstMs), median(set.visitSecondMs), median(set.firstMb),
                median(set.secondMb), static_cast<double>(set.storeBytes) / (1 << 20));

  struct Goal {
    const char* what;
    double measured, bound;
  };
  const double storeBound = static_cast<double>(cb::CardPictureStoreLimits{}.diskBytes);
  const Goal goals[] = {
      {"second start window, big (bound 1.5 x small + 100 ms)", median(big.secondMs), 1.5 * median(small.secondMs) + 100},
      {"second start first visit, big (bound 1.5 x small + 100 ms)", median(big.visitSecondMs),
       1.5 * median(small.visitSecondMs) + 100},
      {"first start window, big (bound small + 1.10 x floor)", median(big.firstMs), median(small.firstMs) + 1.10 * windowFloor},
      {"first start first visit, big (bound small + 1.15 x floor)", median(big.visitFirstMs),
       median(small.visitFirstMs) + 1.15 * visitFloor},
      {"peak memory first start, big - small MB (bound 40)", median(big.firstMb) - median(small.firstMb), 40},
      {"peak memory second start, big - small MB (bound 40)", median(big.secondMb) - median(small.secondMb), 40},
      {"store folder MB (bound)", static_cast<double>(big.storeBytes) / (1 << 20), storeBound / (1 << 20)},
  };
  std::printf("\n%-62s %10s %10s %7s\n", "goal", "measured", "bound", "ratio");
  bool met = true;
  for (const Goal& goal : goals) {
    std::printf("%-62s %10.1f %10.1f %6.2fx %s\n", goal.what, goal.measured, goal.bound, goal.measured / goal.bound,
                bench::Verdict(goal.measured <= goal.bound));
    met = met && goal.measured <= goal.bound;
  }
  std::printf("ratios big / small: second start %.2fx, second-start visit %.2fx, first start %.2fx, first visit %.2fx\n",
              median(big.secondMs) / median(small.secondMs), median(big.visitSecondMs) / median(small.visitSecondMs),
              median(big.firstMs) / median(small.firstMs), median(big.visitFirstMs) / median(small.visitFirstMs));
  std::printf("load after: %s\nall goals: %s\n", LoadAverage().c_str(), bench::Verdict(met));
  return 0;
}
