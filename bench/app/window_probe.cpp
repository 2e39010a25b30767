#include "bench/app/window_probe.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <time.h>

#include "app/browser_state.h"
#include "app/data_folder.h"
#include "platform/ui/element_template.h"
#include "platform/ui/fonts.h"
#include "platform/ui/gui_gate.h"
#include "testing/wait_for_events.h"
#include "text/local.h"

namespace cb::bench {

namespace {

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

TickGaps::TickGaps() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    const auto now = Clock::now();
    const double cpu = ThreadCpuMs();
    if (recording_) {
      gaps_.wall.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
      gaps_.cpu.push_back(cpu - lastCpuMs_);
    }
    last_ = now;
    lastCpuMs_ = cpu;
  });
  Record(false);
  timer_.start(1);
}

void TickGaps::Record(bool on) {
  last_ = Clock::now();
  lastCpuMs_ = ThreadCpuMs();
  recording_ = on;
}

GapFigures Summarise(const TickGaps::Gaps& gaps) {
  GapFigures f;
  if (gaps.wall.empty()) return f;
  f.cpuMax = *std::max_element(gaps.cpu.begin(), gaps.cpu.end());
  std::vector<double> sorted = gaps.wall;
  std::sort(sorted.begin(), sorted.end());
  f.ticks = sorted.size();
  f.max = sorted.back();
  f.p99 = sorted[sorted.size() * 99 / 100];
  f.median = sorted[sorted.size() / 2];
  f.over8 = static_cast<std::size_t>(std::count_if(sorted.begin(), sorted.end(), [](double g) { return g > 8; }));
  return f;
}

void PrintGapHeader(const char* title) {
  std::printf("  %-36s %8s %8s %8s %8s %6s %8s %8s\n", title, "max", "p99", "median", "ticks", ">8ms",
              "span s", "cpu max");
}

void PrintGapRow(const char* what, const GapFigures& f, double seconds) {
  std::printf("  %-36s %8.2f %8.2f %8.2f %8zu %6zu %8.1f %8.2f\n", what, f.max, f.p99, f.median, f.ticks,
              f.over8, seconds, f.cpuMax);
  std::fflush(stdout);
}

void ReportStalls(const GapFigures& idle, const GapFigures& measured) {
  std::printf("idle-stall %.2f\nlargest-stall %.2f\nlargest-stall-cpu %.2f\n", idle.max, measured.max,
              measured.cpuMax);
}

GapFigures Larger(const GapFigures& a, const GapFigures& b) {
  GapFigures f = a;
  f.max = std::max(a.max, b.max);
  f.p99 = std::max(a.p99, b.p99);
  f.median = std::max(a.median, b.median);
  f.cpuMax = std::max(a.cpuMax, b.cpuMax);
  f.ticks = a.ticks + b.ticks;
  f.over8 = a.over8 + b.over8;
  return f;
}

void RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done() && Clock::now() < deadline)
    testsupport::WaitForEvents(std::chrono::milliseconds(5));
}

void RunEventsFor(std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  RunEventsUntil([&] { return Clock::now() >= until; });
}

OpenWindow::OpenWindow(const std::filesystem::path& folder, const std::string& serviceUrl,
                       const std::filesystem::path& cacheFolder, bool indexOnStart) {
  QApplication::setFont(platform::MakeFont(platform::DefaultFace(), 0));
  const Text runDirectory = LocalText(folder.string());
  browser_ = std::make_unique<Browser>(Browser::Options{
      .runDirectory = runDirectory,
      .data = DataBeside(runDirectory),
      .serviceUrl = Text(serviceUrl),
      .cacheFolder = cacheFolder.string(),
      .indexOnStart = indexOnStart,
  });
  platform::OpenGuiGate(&browser_->window());
  browser_->raiseCreationEvents();
  browser_->showInPlacement();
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
  roles->scrollTo(item);
  QTest::mouseClick(roles->viewport(), Qt::LeftButton, {}, roles->visualRect(item).center());
}

namespace {

// Card 16 holds all four of its element values.
bool SixteenthCardWhole(const platform::IcoListboxEx& cards) {
  if (cards.itemCount() < 16) return false;
  const platform::IconItem* card = cards.item(15);
  if (!card || card->elements.size() < 4) return false;
  const auto& e = card->elements;
  return e[0].picture && e[1].picture && !e[2].text.isEmpty() && !e[3].text.isEmpty();
}

}  // namespace

double TimeRoleSwitch(MainWindow& window, int index, std::chrono::milliseconds limit) {
  platform::IcoListboxEx* cards = window.cardList();
  QAbstractItemModel* model = cards->model();
  bool emptied = false;
  Clock::time_point whole{};
  QObject guard;
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, &guard, [&] { emptied = true; });
  QObject::connect(model, &QAbstractItemModel::modelReset, &guard, [&] { emptied = true; });
  const auto check = [&] {
    if (emptied && whole == Clock::time_point{} && SixteenthCardWhole(*cards)) whole = Clock::now();
  };
  QObject::connect(model, &QAbstractItemModel::dataChanged, &guard, check);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &guard, check);
  const auto clicked = Clock::now();
  ClickRole(window, index);
  RunEventsUntil([&] { return whole != Clock::time_point{}; }, limit);
  if (whole == Clock::time_point{}) return -1;
  return std::chrono::duration<double, std::milli>(whole - clicked).count();
}

}  // namespace cb::bench
