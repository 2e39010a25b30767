/*
 * Measures stalls of the window's thread and drives the real browser window for benchmarks. A
 * TickGaps, made on the window thread, runs a 1 ms precise timer. While recording is on, its
 * handler notes each gap's wall time, thread CPU time, run-queue wait and the processors at both
 * ends. Take then asks the per-processor MachineWitness threads for their longest silence inside
 * each gap. Summarise turns the gaps into GapFigures, which the print helpers, Larger and
 * ReportStalls use. OpenWindow builds and shows the browser, and TimeRoleSwitch clicks a role and
 * runs events until the card list is whole again.
 */
#include "bench/app/window_probe.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "app/shell/browser_state.h"
#include "files/data_folder.h"
#include "platform/ui/element_template.h"
#include "platform/ui/fonts.h"
#include "platform/ui/gui_gate.h"
#include "testing/wait_for_events.h"
#include "text/local.h"

namespace cb::bench {

namespace {

// CPU time of the calling thread only, so the timer's differences are the window thread's own work
// between two ticks.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How long the thread whose schedstat file `file` is has waited on a run
// queue, from the scheduler's statistics (its second figure, in ns); 0 where
// there are none.
double QueuedMs(int file) {
  char text[128];
  // Reading from offset 0 each time lets one descriptor, opened once, serve every tick. A negative
  // descriptor or a failed read gives 0. One byte is kept free for the terminator.
  const ssize_t n = file >= 0 ? pread(file, text, sizeof text - 1, 0) : -1;
  if (n <= 0) return 0;
  text[n] = '\0';
  unsigned long long running = 0, waiting = 0;
  // The figures are cumulative since the thread began, so callers take differences. For example,
  // "5000 4000000 9" gives 4.0 ms.
  if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return 0;
  return static_cast<double>(waiting) / 1e6;
}

}  // namespace

MachineWitness::MachineWitness(int cpu) {
  ticks_.reserve(1 << 16);
  // The witness pins itself to `cpu` and tries SCHED_FIFO priority 1. Without the right to that
  // class the call fails, and the thread keeps running as an ordinary one.
  thread_ = std::thread([this, cpu] {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    sched_param param{};
    param.sched_priority = 1;
    const bool realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    {
      std::lock_guard lock(mutex_);
      realTime_ = realTime;
    }
    for (;;) {
      // A relative 1 ms sleep, so ticks are at least 1 ms apart and any longer spacing is time the
      // thread was not run.
      const timespec pause{0, 1000000};
      clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
      std::lock_guard lock(mutex_);
      // Checked under the same lock the destructor takes, so the thread returns at most one sleep
      // after stop_ is set.
      if (stop_) return;
      ticks_.push_back(Clock::now());
    }
  });
  // Its class is known before the first measurement.
  for (;;) {
    // Waiting for the first tick ensures realTime_ has been written before anything reads it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(mutex_);
    if (!ticks_.empty()) break;
  }
}

MachineWitness::~MachineWitness() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Joined before the members go, since the thread touches ticks_ and mutex_.
  thread_.join();
}

double MachineWitness::SilenceWithin(Clock::time_point from, Clock::time_point to) {
  std::lock_guard lock(mutex_);
  if (ticks_.empty()) return 0;
  // From the last tick before `from` to the first after `to`.
  auto first = std::lower_bound(ticks_.begin(), ticks_.end(), from);
  // Stepping back one tick takes in a silence that began before `from`.
  if (first != ticks_.begin()) --first;
  auto last = std::upper_bound(ticks_.begin(), ticks_.end(), to);
  double longest = 0;
  std::vector<Clock::time_point> points(first, last);
  // Without a tick after `to`, the last silence runs until now, so a silence still going on is
  // counted.
  points.push_back(last == ticks_.end() ? Clock::now() : *last);
  for (std::size_t i = 1; i < points.size(); ++i) {
    // Each interval is clipped to [from, to]. Example: ticks at 10, 11 and 15 ms, with from 12 and
    // to 14, give points 11 and 15, clipped to 12..14, so 2 ms.
    const auto begin = std::max(points[i - 1], from);
    const auto end = std::min(points[i], to);
    if (end > begin) longest = std::max(longest, std::chrono::duration<double, std::milli>(end - begin).count());
  }
  // Ticks kept only as long as a measurement may ask about them.
  if (ticks_.size() > (1u << 20)) ticks_.erase(ticks_.begin(), ticks_.begin() + (1 << 19));
  return longest;
}

// /proc/thread-self names the constructing thread, which is why a TickGaps must be made on the
// thread it watches.
TickGaps::TickGaps() : schedstat_(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {
  // The witnesses wake every processor each millisecond, which keeps an idle
  // virtual processor from being put aside by its host: they change what
  // they watch a little, and can be left out to see by how much.
  const int processors = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 64);
  // With the variable set there are no witnesses: witnessed() is false and every machine silence
  // is 0.
  if (!std::getenv("CB_BENCH_NO_WITNESS"))
    for (int cpu = 0; cpu < processors; ++cpu) witnesses_.push_back(std::make_unique<MachineWitness>(cpu));
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    const auto now = Clock::now();
    const int processor = sched_getcpu();
    const double cpu = ThreadCpuMs();
    const double queued = QueuedMs(schedstat_);
    // The last values are updated even while not recording, so the first recorded gap starts at
    // the previous tick or at Record.
    if (recording_) {
      gaps_.wall.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
      gaps_.cpu.push_back(cpu - lastCpuMs_);
      gaps_.queued.push_back(queued - lastQueuedMs_);
      ends_.push_back(now);
      cpus_.emplace_back(lastProcessor_, processor);
    }
    lastProcessor_ = processor;
    last_ = now;
    lastCpuMs_ = cpu;
    lastQueuedMs_ = queued;
  });
  // Primes the last values so the first gap is not measured from a zero time point.
  Record(false);
  timer_.start(1);
}

TickGaps::~TickGaps() {
  if (schedstat_ >= 0) close(schedstat_);
}

bool TickGaps::witnessed() const {
  // False with no witnesses, or when any witness did not get the real-time class.
  return !witnesses_.empty() &&
         std::all_of(witnesses_.begin(), witnesses_.end(), [](const auto& w) { return w->realTime(); });
}

TickGaps::Gaps TickGaps::Take() {
  // Exchanging leaves the buffers empty, so the next Take holds only later gaps.
  Gaps gaps = std::exchange(gaps_, {});
  std::vector<Clock::time_point> ends = std::exchange(ends_, {});
  std::vector<std::pair<int, int>> cpus = std::exchange(cpus_, {});
  const auto witness = [this](int cpu) -> MachineWitness* {
    return cpu >= 0 && cpu < static_cast<int>(witnesses_.size()) ? witnesses_[static_cast<std::size_t>(cpu)].get()
                                                                  : nullptr;
  };
  for (std::size_t i = 0; i < ends.size(); ++i) {
    // A gap's start is rebuilt as its end minus its wall length.
    const auto from = ends[i] - std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double, std::milli>(gaps.wall[i]));
    double silence = 0;
    // The witnesses of both the sleeping and the waking processor are asked, and the longer
    // silence is kept.
    for (MachineWitness* w : {witness(cpus[i].first), witness(cpus[i].second)})
      if (w) silence = std::max(silence, w->SilenceWithin(from, ends[i]));
    gaps.machine.push_back(silence);
  }
  return gaps;
}

void TickGaps::Record(bool on) {
  last_ = Clock::now();
  lastCpuMs_ = ThreadCpuMs();
  lastQueuedMs_ = QueuedMs(schedstat_);
  lastProcessor_ = sched_getcpu();
  recording_ = on;
}

GapFigures Summarise(const TickGaps::Gaps& gaps) {
  GapFigures f;
  // An empty recording gives all-zero figures.
  if (gaps.wall.empty()) return f;
  f.cpuMax = *std::max_element(gaps.cpu.begin(), gaps.cpu.end());
  const auto largest =
      static_cast<std::size_t>(std::max_element(gaps.wall.begin(), gaps.wall.end()) - gaps.wall.begin());
  // The CPU time of the largest wall gap, not the largest CPU time.
  f.maxCpu = gaps.cpu[largest];
  f.maxQueued = largest < gaps.queued.size() ? gaps.queued[largest] : 0;
  for (std::size_t i = 0; i < gaps.wall.size(); ++i) {
    // The witness's own 1 ms sleep is not counted as stillness. Example: a 12 ms gap with a 9 ms
    // silence leaves 12 - 8 = 4 ms.
    const double still = i < gaps.machine.size() ? std::max(0.0, gaps.machine[i] - 1.0) : 0;
    f.ownMax = std::max(f.ownMax, gaps.wall[i] - still);
  }
  std::vector<double> sorted = gaps.wall;
  std::sort(sorted.begin(), sorted.end());
  f.ticks = sorted.size();
  f.max = sorted.back();
  // Index n*99/100, rounded down: 100 gaps give index 99, the max; 2000 give 1980.
  f.p99 = sorted[sorted.size() * 99 / 100];
  // With an even count this is the upper of the two middle values.
  f.median = sorted[sorted.size() / 2];
  f.over8 = static_cast<std::size_t>(std::count_if(sorted.begin(), sorted.end(), [](double g) { return g > 8; }));
  return f;
}

void PrintGapHeader(const char* title) {
  std::printf("  %-36s %8s %8s %8s %8s %6s %8s %8s %14s %8s\n", title, "max", "p99", "median", "ticks", ">8ms",
              "span s", "cpu max", "max: cpu/queue", "own max");
}

void PrintGapRow(const char* what, const GapFigures& f, double seconds) {
  // Flushed so each row reaches a reading process as soon as it is printed.
  std::printf("  %-36s %8.2f %8.2f %8.2f %8zu %6zu %8.1f %8.2f %6.2f/%-6.2f %8.2f\n", what, f.max, f.p99, f.median,
              f.ticks, f.over8, seconds, f.cpuMax, f.maxCpu, f.maxQueued, f.ownMax);
  std::fflush(stdout);
}

void ReportStalls(const GapFigures& idle, const GapFigures& measured) {
  // One name and value per line.
  std::printf("idle-stall %.2f\nlargest-stall %.2f\nlargest-stall-cpu %.2f\nlargest-own-stall %.2f\n", idle.max,
              measured.max, measured.cpuMax, measured.ownMax);
}

GapFigures Larger(const GapFigures& a, const GapFigures& b) {
  GapFigures f = a;
  f.max = std::max(a.max, b.max);
  f.p99 = std::max(a.p99, b.p99);
  f.median = std::max(a.median, b.median);
  f.cpuMax = std::max(a.cpuMax, b.cpuMax);
  // Ties take a's values, so the largest gap's CPU and queue figures stay paired with it.
  const GapFigures& larger = a.max >= b.max ? a : b;
  f.maxCpu = larger.maxCpu;
  f.maxQueued = larger.maxQueued;
  f.ownMax = std::max(a.ownMax, b.ownMax);
  // Counts add up, while the other figures take the larger of the two.
  f.ticks = a.ticks + b.ticks;
  f.over8 = a.over8 + b.over8;
  return f;
}

void RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // `done` is checked between short event waits, so it is seen a little after it becomes true. On
  // timeout this returns quietly, and callers must check `done` again.
  while (!done() && Clock::now() < deadline)
    testsupport::WaitForEvents(std::chrono::milliseconds(5));
}

void RunEventsFor(std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  // This uses the default 60 s limit, so a longer span ends at 60 s.
  RunEventsUntil([&] { return Clock::now() >= until; });
}

OpenWindow::OpenWindow(const std::filesystem::path& folder, const std::string& serviceUrl,
                       const std::filesystem::path& cacheFolder, bool indexOnStart) {
  // The font is set before the browser exists so its widgets are built with it.
  QApplication::setFont(platform::MakeFont(platform::DefaultFace(), 0));
  const Text runDirectory = LocalText(folder.string());
  browser_ = std::make_unique<Browser>(Browser::Options{
      .runDirectory = runDirectory,
      .data = DataBeside(runDirectory),
      .serviceUrl = Text(serviceUrl),
      .cacheFolder = cacheFolder.string(),
      .indexOnStart = indexOnStart,
  });
  // The gate is opened on the window before the creation events are raised and it is shown.
  platform::OpenGuiGate(&browser_->window());
  browser_->RaiseCreationEvents();
  browser_->ShowInPlacement();
}

// The gate closed, then the browser goes: it stops its background work,
// waiting for what still runs, before the window does.
OpenWindow::~OpenWindow() {
  platform::CloseGuiGate();
  browser_.reset();
  ReleaseAtExit();
}

void ClickRole(MainWindow& window, int index) {
  platform::IcoListboxEx* roles = window.roleList();
  const QModelIndex item = roles->model()->index(index, 0);
  // Scrolling first keeps the item's rectangle inside the viewport, so the click lands on it.
  roles->scrollTo(item);
  QTest::mouseClick(roles->viewport(), Qt::LeftButton, {}, roles->visualRect(item).center());
}

namespace {

// All sixteen cards hold their four element values: pictures come in the
// order they are decoded, so the last card may be whole before another.
bool EveryCardWhole(const platform::IcoListboxEx& cards) {
  // Only the first sixteen items are checked.
  if (cards.itemCount() < 16) return false;
  for (int i = 0; i < 16; ++i) {
    const platform::IconItem* card = cards.item(i);
    if (!card || card->elements.size() < 4) return false;
    const auto& e = card->elements;
    // Elements 0 and 1 must hold pictures, and 2 and 3 non-empty text.
    if (!e[0].picture || !e[1].picture || e[2].text.isEmpty() || e[3].text.isEmpty()) return false;
  }
  return true;
}

}  // namespace

double TimeRoleSwitch(MainWindow& window, int index, std::chrono::milliseconds limit) {
  platform::IcoListboxEx* cards = window.cardList();
  QAbstractItemModel* model = cards->model();
  // Until the list has been emptied, the previous role's cards would already pass EveryCardWhole.
  bool emptied = false;
  Clock::time_point whole{};
  // Connections made with `guard` as their context end when it is destroyed on return, so the
  // lambdas never outlive the locals they capture.
  QObject guard;
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, &guard, [&] { emptied = true; });
  QObject::connect(model, &QAbstractItemModel::modelReset, &guard, [&] { emptied = true; });
  const auto check = [&] {
    // Only the first whole moment is kept.
    if (emptied && whole == Clock::time_point{} && EveryCardWhole(*cards)) whole = Clock::now();
  };
  QObject::connect(model, &QAbstractItemModel::dataChanged, &guard, check);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &guard, check);
  // Stamped before the click, so the click's own handling is timed.
  const auto clicked = Clock::now();
  ClickRole(window, index);
  RunEventsUntil([&] { return whole != Clock::time_point{}; }, limit);
  // Returns -1 when the list was not whole within `limit`.
  if (whole == Clock::time_point{}) return -1;
  return std::chrono::duration<double, std::milli>(whole - clicked).count();
}

GapFigures RecordIdleWindow(TickGaps& ticks) {
  PrintGapHeader("window-thread tick gaps (ms)");
  const auto start = std::chrono::steady_clock::now();
  ticks.Record(true);
  RunEventsFor(std::chrono::milliseconds(2000));
  ticks.Record(false);
  const GapFigures idle = Summarise(ticks.Take());
  // The span printed runs until after Take and Summarise, so it is slightly over two seconds.
  PrintGapRow("idle window", idle, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return idle;
}

}  // namespace cb::bench
