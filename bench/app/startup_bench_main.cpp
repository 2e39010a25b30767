// app-startup-bench: launch to the first painted card, and peak memory, of
// card-browser (as card-browser-timed, the same program with a paint probe)
// against minimal-cards, a plain Qt window painting the same sixteen cards.
// Both run from one folder holding the sample data with stored translations
// (no network), on Xvfb with openbox when there is no display. Runs alternate
// between the two programs; the medians are compared.
//
//   app-startup-bench [runs]        (default 15 runs of each)
//   app-startup-bench --prepare DIR (only make the run folder, for a closer look)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/bench_support.h"
#include "testing/child_process.h"

namespace {

using namespace std::chrono_literals;
using cb::bench::MonotonicNs;

struct Sample {
  double firstPaintMs = -1;
  double maxRssMb = 0;
  std::map<std::string, double> stageMs;  // "stage <name> <ns>" lines, from launch
};

// The program's own "stage" stamps, as milliseconds from the launch.
std::map<std::string, double> Stages(const std::string& output, long long launched) {
  std::map<std::string, double> stages;
  std::istringstream lines(output);
  std::string word, name;
  long long ns = 0;
  while (lines >> word) {
    if (word == "stage" && lines >> name >> ns) stages[name] = static_cast<double>(ns - launched) / 1e6;
  }
  return stages;
}

// One launch: the time from just before the spawn to the program's own
// first-card-paint stamp, then a short settling time, then SIGTERM.
Sample RunOnce(const std::filesystem::path& program, const std::filesystem::path& folder) {
  const auto out = folder / (program.filename().string() + ".out");
  const auto err = folder / (program.filename().string() + ".err");
  const long long launched = MonotonicNs();
  cb::testsupport::ChildProcess child(program, cb::testsupport::EnvironmentWith({}), folder, out, err);
  Sample sample;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline && child.Running()) {
    const std::string text = cb::testsupport::ReadFileBytes(out);
    const auto at = text.find("first-card-paint ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      const long long painted = std::atoll(text.c_str() + at + 17);
      sample.firstPaintMs = static_cast<double>(painted - launched) / 1e6;
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  // Settle (the window shown, the first frames flushed), then end it.
  std::this_thread::sleep_for(700ms);
  child.Signal(SIGTERM);
  auto end = child.Wait(10s);
  const cb::testsupport::ChildExit exit = end ? *end : child.Kill();
  sample.maxRssMb = static_cast<double>(exit.maxRssKb) / 1024.0;
  sample.stageMs = Stages(cb::testsupport::ReadFileBytes(out), launched);
  if (sample.firstPaintMs < 0)
    std::fprintf(stderr, "%s: no first paint (%s)\nstdout:\n%s\nstderr:\n%s\n",
                 program.filename().c_str(), exit.Describe().c_str(),
                 cb::testsupport::ReadFileBytes(out).c_str(), cb::testsupport::ReadFileBytes(err).c_str());
  return sample;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Min(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--prepare") {
    const std::filesystem::path folder = argv[2];
    const bool made = cb::bench::MakeSampleRunFolder(folder, true) &&
                      !cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, folder).empty() &&
                      !cb::testsupport::PlaceProgram(CB_MINIMAL_PROGRAM, folder).empty();
    return made ? 0 : 1;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  cb::bench::VirtualDisplay display;
  cb::bench::ScratchFolder folder("cb-startup-bench");
  if (folder.path().empty() || !cb::bench::MakeSampleRunFolder(folder.path(), true)) {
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
  RunOnce(browser, folder.path());
  RunOnce(minimal, folder.path());
  std::vector<double> browserMs, minimalMs, browserMb, minimalMb;
  std::map<std::string, std::vector<double>> browserStages, minimalStages;
  for (int i = 0; i < runs; ++i) {
    for (bool isBrowser : {true, false}) {
      const Sample s = RunOnce(isBrowser ? browser : minimal, folder.path());
      if (s.firstPaintMs < 0) return 1;
      (isBrowser ? browserMs : minimalMs).push_back(s.firstPaintMs);
      (isBrowser ? browserMb : minimalMb).push_back(s.maxRssMb);
      for (const auto& [name, ms] : s.stageMs)
        (isBrowser ? browserStages : minimalStages)[name].push_back(ms);
    }
  }
  const double b = Median(browserMs), m = Median(minimalMs);
  std::printf("launch to first painted card (ms)  median   min\n");
  std::printf("  card-browser                     %7.1f %6.1f\n", b, Min(browserMs));
  std::printf("  minimal Qt window                %7.1f %6.1f\n", m, Min(minimalMs));
  std::printf("  ratio (medians)                  %7.2fx   goal <= 1.30x  %s\n", b / m,
              b / m <= 1.3 ? "met" : "MISSED");
  for (auto* stages : {&browserStages, &minimalStages}) {
    std::printf("  %s stages (median ms from launch):",
                stages == &browserStages ? "card-browser" : "minimal");
    for (const char* name : {"loaded", "application", "window-shown"})
      std::printf(" %s %.1f", name, Median((*stages)[name]));
    std::printf("\n");
  }
  const double bm = Median(browserMb), mm = Median(minimalMb);
  std::printf("peak memory, max RSS (MB)          median\n");
  std::printf("  card-browser                     %7.1f\n", bm);
  std::printf("  minimal Qt window                %7.1f\n", mm);
  std::printf("  difference                       %7.1f      goal <= 25 MB  %s\n", bm - mm,
              bm - mm <= 25 ? "met" : "MISSED");
  return 0;
}
