// Soak benchmark: the real browser window driven by a seeded random
// sequence of user input for a number of minutes over a data set that
// stresses it, against loopback services that answer, answer garbage or
// never answer. Prints resident memory and the heap in use over time, the
// window thread's largest stall, and the memory goals:
//   resident memory after 10 min vs after 60-90 s (medians of three samples)  <= +20 MB
//   heap in use at fixed checkpoints after warm-up                           flat within +-5 MB
//     (a checkpoint: first role shown, background work done, the idle
//     workers gone with what their threads kept; the heap at the moment the
//     work ended is reported beside it)
//   peak resident memory                                                     <= warm-up + 60 MB
//
//   app-soak-bench [minutes=30] [--seed N] [--sample-s S] [--checkpoint-s S]
//
// The data set is made and the services run in child processes of their
// own, so that the measured process holds the browser and nothing else.
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/work/background_work.h"
#include "app/shell/browser_state.h"
#include "bench/app/bench_support.h"
#include "bench/app/window_probe.h"
#include "platform/codepage/codepage.h"
#include "testing/soak_session.h"

namespace fs = std::filesystem;
using namespace cb;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The window thread's largest gap between ticks of a 5 ms timer, and when.
class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
      last_ = now;
      if (gap > 100) ++over100_;
      if (gap > largest_) {
        largest_ = gap;
        at_ = now;
      }
    });
    last_ = Clock::now();
    timer_.start(5);
  }
  void Reset() {
    largest_ = 0;
    over100_ = 0;
    last_ = Clock::now();
  }
  double largest() const { return largest_; }
  Clock::time_point at() const { return at_; }
  long over100() const { return over100_; }

 private:
  QTimer timer_;
  Clock::time_point last_, at_;
  double largest_ = 0;
  long over100_ = 0;
};

struct Sample {
  double seconds;
  soak::MemoryNow memory;
  std::size_t steps;
  bool settled = true;  // checkpoints: the background work had ended
  soak::MemoryNow atIdle{};  // checkpoints: when it ended, before idle workers went
};

// The sample taken nearest to `seconds`.
const Sample* Nearest(const std::vector<Sample>& samples, double seconds) {
  const Sample* best = nullptr;
  for (const Sample& s : samples)
    if (!best || std::fabs(s.seconds - seconds) < std::fabs(best->seconds - seconds)) best = &s;
  return best;
}

double MedianResidentAt(const std::vector<Sample>& samples, std::initializer_list<double> times) {
  std::vector<double> values;
  for (double t : times)
    if (const Sample* s = Nearest(samples, t)) values.push_back(s->memory.residentMb);
  return bench::Median(values);
}

double PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

int Serve(const std::string& mode) {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  soak::SoakService service(soak::ServiceModeNamed(mode));
  std::printf("url %s\n", service.Url().c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stops, &signal);
  service.Stop();
  std::fprintf(stderr, "%s service: %zu requests\n", mode.c_str(), service.Count());
  return 0;
}

int MakeData(const fs::path& folder) {
  int argc = 1;
  char name[] = "soak-data";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  return soak::MakeSoakData(folder, {}) ? 0 : 1;
}

// A service child and its URL.
struct ServiceChild {
  std::unique_ptr<testsupport::ChildProcess> process;
  std::string url;
};

ServiceChild StartService(const fs::path& folder, const std::string& mode) {
  ServiceChild child;
  const fs::path out = folder / ("service-" + mode + ".out");
  child.process = std::make_unique<testsupport::ChildProcess>(bench::SelfPath(), testsupport::EnvironmentWith({}),
                                                              folder, out, folder / ("service-" + mode + ".err"),
                                                              std::vector<std::string>{"--serve", mode});
  for (int i = 0; i < 500 && child.url.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = testsupport::ReadFileBytes(out);
    if (const auto at = text.find("url "); at != std::string::npos) {
      const auto end = text.find('\n', at);
      if (end != std::string::npos) child.url = text.substr(at + 4, end - at - 4);
    }
  }
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--serve") == 0) return Serve(argv[2]);
  if (argc > 2 && std::strcmp(argv[1], "--make-data") == 0) return MakeData(argv[2]);

  double minutes = 30;
  std::uint64_t seed = 20;
  double sampleSeconds = 5, checkpointSeconds = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--sample-s" && i + 1 < argc) sampleSeconds = std::max(1.0, std::atof(argv[++i]));
    else if (arg == "--checkpoint-s" && i + 1 < argc) checkpointSeconds = std::max(10.0, std::atof(argv[++i]));
    else if (std::atof(arg.c_str()) > 0) minutes = std::atof(arg.c_str());
    else {
      std::fprintf(stderr, "usage: app-soak-bench [minutes] [--seed N] [--sample-s S] [--checkpoint-s S]\n");
      return 2;
    }
  }

  bench::VirtualDisplay display;
  bench::ScratchFolder folder("cb-soak");
  std::printf("soak: %.1f min, seed %llu, display %s, folder %s\n", minutes,
              static_cast<unsigned long long>(seed), display.description().c_str(), folder.path().c_str());
  const auto made = Clock::now();
  {
    testsupport::ChildProcess maker(bench::SelfPath(), testsupport::EnvironmentWith({}), folder.path(),
                                    folder.path() / "make.out", folder.path() / "make.err",
                                    {"--make-data", folder.path().string()});
    const auto exit = maker.Wait(std::chrono::minutes(10));
    if (!exit || !exit->Clean()) {
      std::fprintf(stderr, "soak: the data set could not be made\n");
      return 1;
    }
  }
  std::printf("data set made in %.1f s\n", Seconds(made));

  std::vector<ServiceChild> services;
  std::vector<std::string> urls;
  for (const char* mode : {"mixed", "translated", "garbage", "never"}) {
    services.push_back(StartService(folder.path(), mode));
    if (services.back().url.empty()) {
      std::fprintf(stderr, "soak: the %s service did not start\n", mode);
      return 1;
    }
    urls.push_back(services.back().url);
  }

  QApplication app(argc, argv);
  auto window = std::make_unique<bench::OpenWindow>(folder.path(), urls.front());
  const auto start = Clock::now();
  bench::RunEventsUntil([&] { return window->Settled(); }, std::chrono::seconds(60));
  const soak::MemoryNow first = soak::MeasureMemory();
  std::printf("first cards in after %.1f s: resident %.1f MB, heap %.1f MB\n", Seconds(start), first.residentMb,
              first.heapMb);

  soak::SoakDriver driver(window->browser(), seed, urls);
  StallMeter stalls;
  std::vector<Sample> samples, checkpoints;
  samples.reserve(static_cast<std::size_t>(minutes * 60 / sampleSeconds) + 16);
  checkpoints.reserve(static_cast<std::size_t>(minutes * 60 / checkpointSeconds) + 16);
  double sampledPeak = 0;
  // Checkpoints start after the warm-up samples (60-90 s).
  double nextSample = sampleSeconds, nextCheckpoint = std::max(checkpointSeconds, 100.0), nextLine = 0;
  std::printf("\n%8s %8s %10s %10s %10s   (every %.0f s; checkpoint lines marked *)\n", "t s", "actions",
              "RSS MB", "heap MB", "arena MB", sampleSeconds);
  std::fflush(stdout);
  const double span = minutes * 60;
  // The actions after which the heap in use grew most, and where.
  struct Jump {
    double mb = 0, seconds = 0;
    soak::Action action{};
    std::string role;
  };
  std::vector<Jump> jumps;
  double heapBefore = first.heapMb;
  while (Seconds(start) < span) {
    const soak::Action action = driver.Step();
    const double now = Seconds(start);
    const soak::MemoryNow memory = soak::MeasureMemory();
    if (memory.heapMb - heapBefore > 8) {
      jumps.push_back({memory.heapMb - heapBefore, now, action,
                       platform::Cp936ToUtf8(CurrentRole.view())});
      std::sort(jumps.begin(), jumps.end(), [](const Jump& a, const Jump& b) { return a.mb > b.mb; });
      if (jumps.size() > 8) jumps.pop_back();
    }
    heapBefore = memory.heapMb;
    sampledPeak = std::max(sampledPeak, memory.residentMb);
    if (now >= nextSample) {
      samples.push_back({now, memory, driver.steps()});
      nextSample += sampleSeconds;
      if (now >= nextLine) {
        std::printf("%8.0f %8zu %10.1f %10.1f %10.1f\n", now, driver.steps(), memory.residentMb, memory.heapMb,
                    memory.arenaMb);
        std::fflush(stdout);
        nextLine = now + 30;
      }
    }
    if (now >= nextCheckpoint) {
      const bool settled = driver.Checkpoint(std::chrono::seconds(20));
      const soak::MemoryNow atIdle = soak::MeasureMemory();
      soak::RunEventsFor(kIdleWorkerTime + std::chrono::milliseconds(500));
      const soak::MemoryNow at = soak::MeasureMemory();
      const double t = Seconds(start);
      checkpoints.push_back({t, at, driver.steps(), settled, atIdle});
      std::printf("%8.0f %8zu %10.1f %10.1f %10.1f * checkpoint%s (when the work ended: heap %.1f MB, "
                  "%d threads; then %d threads)\n",
                  t, driver.steps(), at.residentMb, at.heapMb, at.arenaMb,
                  settled ? "" : " (background work still running)", atIdle.heapMb, atIdle.threads, at.threads);
      std::fflush(stdout);
      nextCheckpoint = t + checkpointSeconds;
    }
  }
  const double peak = PeakResidentMb();
  const double largestStall = stalls.largest();
  const double stallAt = std::chrono::duration<double>(stalls.at() - start).count();

  // Services first, so that requests they hold end now, then the browser.
  for (ServiceChild& s : services) {
    s.process->Signal(SIGTERM);
    s.process->Wait(std::chrono::seconds(10));
  }
  window.reset();

  std::printf("\nactions: %zu in %.0f s (", driver.steps(), span);
  for (std::size_t k = 0; k < driver.counts().size(); ++k)
    std::printf("%s%s %zu", k ? ", " : "", soak::ActionName(static_cast<soak::Action>(k)), driver.counts()[k]);
  std::printf(")\n");
  std::printf("largest window-thread stall: %.0f ms at %.0f s; gaps over 100 ms: %ld\n", largestStall, stallAt,
              stalls.over100());

  std::printf("largest heap growth over one action (and its pause):\n");
  for (const Jump& j : jumps)
    std::printf("  %+6.1f MB at %5.0f s after %-18s role %s\n", j.mb, j.seconds, soak::ActionName(j.action),
                j.role.c_str());

  const double warm = MedianResidentAt(samples, {60, 75, 90});
  std::printf("\n%-58s %10s %10s %8s\n", "goal", "measured", "goal", "");
  if (span >= 600) {
    const double ten = MedianResidentAt(samples, {570, 585, 600});
    std::printf("%-58s %+9.1f %10s %8s   (%.1f -> %.1f MB)\n", "RSS at 10 min vs 60-90 s (medians of 3), MB",
                ten - warm, "<= +20", bench::Verdict(ten - warm <= 20), warm, ten);
  }
  if (samples.size() >= 3) {
    const std::size_t n = samples.size();
    const double end = bench::Median({samples[n - 3].memory.residentMb, samples[n - 2].memory.residentMb,
                                      samples[n - 1].memory.residentMb});
    std::printf("%-58s %+9.1f %10s %8s   (%.1f -> %.1f MB)\n", "RSS at the end vs 60-90 s (medians of 3), MB",
                end - warm, "", "", warm, end);
  }
  // Heap at the checkpoints after warm-up where the background work had
  // ended (a request held by the silent service, a decode still running,
  // holds its own memory), against the median of the first three; and the
  // drift of every checkpoint's heap, the last three against the first three.
  std::vector<double> settled, all, atIdle;
  for (const Sample& c : checkpoints) {
    if (c.seconds <= 90) continue;
    all.push_back(c.memory.heapMb);
    atIdle.push_back(c.atIdle.heapMb);
    if (c.settled) settled.push_back(c.memory.heapMb);
  }
  if (settled.size() >= 3) {
    const double base = bench::Median({settled[0], settled[1], settled[2]});
    double low = 0, high = 0;
    for (double h : settled) {
      low = std::min(low, h - base);
      high = std::max(high, h - base);
    }
    std::printf("%-58s %4.1f/%+4.1f %10s %8s   (%zu of %zu checkpoints, base %.1f MB)\n",
                "heap at settled checkpoints after warm-up vs first three, MB", low, high, "+-5",
                bench::Verdict(low >= -5 && high <= 5), settled.size(), all.size(), base);
  }
  if (all.size() >= 6) {
    const std::size_t n = all.size();
    const double drift = bench::Median({all[n - 3], all[n - 2], all[n - 1]}) - bench::Median({all[0], all[1], all[2]});
    std::printf("%-58s %+9.1f %10s %8s\n", "heap at checkpoints, last three vs first three, MB", drift, "+-5",
                bench::Verdict(drift >= -5 && drift <= 5));
  }
  if (atIdle.size() >= 6) {
    const std::size_t n = atIdle.size();
    const double base = bench::Median({atIdle[0], atIdle[1], atIdle[2]});
    const auto [low, high] = std::minmax_element(atIdle.begin(), atIdle.end());
    std::printf("%-58s %+9.1f %10s %8s   (range %+.1f/%+.1f)\n",
                "  the same when the work ended, before idle workers went",
                bench::Median({atIdle[n - 3], atIdle[n - 2], atIdle[n - 1]}) - base, "", "", *low - base,
                *high - base);
  }
  std::printf("%-58s %+9.1f %10s %8s   (peak %.1f MB, sampled %.1f MB)\n", "peak RSS vs warm-up, MB",
              peak - warm, "<= +60", bench::Verdict(peak - warm <= 60), peak, sampledPeak);
  return 0;
}
