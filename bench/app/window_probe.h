// In-process measurements of the real browser: the window's thread's
// stalls (gaps between the ticks of a 1 ms timer on it), event-loop helpers,
// the browser opened over a run folder, role clicks and the moment the card
// list holds a whole role again.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/browser.h"
#include "app/shell/main_window.h"

namespace cb::bench {

using Clock = std::chrono::steady_clock;

// Where a browser asks for translations when the benchmark runs no service
// of its own: nothing listens there, so every request fails at once.
inline constexpr char kNoService[] = "https://127.0.0.1:9/none";

// A thread of the highest scheduling class, kept to one processor, that
// wakes every millisecond and notes when it did: no thread of the program
// can keep it from running, so where it too went silent, that processor
// itself stood still (its timer interrupt late, or the host of a virtual
// machine not running it). Without the right to that class it runs as an
// ordinary thread, and says so.
class MachineWitness {
 public:
  // Kept to processor `cpu`.
  explicit MachineWitness(int cpu);
  ~MachineWitness();
  bool realTime() const { return realTime_; }
  // Its longest silence overlapping [from, to], in ms.
  double SilenceWithin(Clock::time_point from, Clock::time_point to);

 private:
  std::mutex mutex_;
  std::vector<Clock::time_point> ticks_;
  bool stop_ = false;
  bool realTime_ = false;
  std::thread thread_;
};

// Gaps between the ticks of a 1 ms timer on the window's thread, in ms: on
// the wall clock, in the thread's own CPU time (what the thread itself
// spent between two ticks, whatever other processes took from the machine),
// and in time it was ready to run but waited for a core (the scheduler's
// own account; zero where the kernel keeps none). What is left of a gap is
// time the thread slept: its event loop, or a lock, a page fault, a read.
// Each gap also carries the longest silence within it of the witness on the
// processors where the thread went to sleep and where it woke.
class TickGaps {
 public:
  struct Gaps {
    std::vector<double> wall, cpu, queued, machine;
  };
  // Made on the thread it watches.
  TickGaps();
  ~TickGaps();
  TickGaps(const TickGaps&) = delete;
  TickGaps& operator=(const TickGaps&) = delete;
  void Record(bool on);
  Gaps Take();
  bool witnessed() const;

 private:
  std::vector<std::unique_ptr<MachineWitness>> witnesses_;  // one a processor
  std::vector<std::pair<int, int>> cpus_;  // where each gap began and ended
  int lastProcessor_ = -1;
  int schedstat_ = -1;  // the watched thread's scheduler statistics
  std::vector<Clock::time_point> ends_;
  QTimer timer_;
  Clock::time_point last_;
  double lastCpuMs_ = 0;
  double lastQueuedMs_ = 0;
  bool recording_ = false;
  Gaps gaps_;
};

struct GapFigures {
  double max = 0, p99 = 0, median = 0, cpuMax = 0;
  // The largest wall-clock gap's own CPU time and wait for a core.
  double maxCpu = 0, maxQueued = 0;
  // The largest gap less the time its processor stood still (the
  // witness's silence beyond its own millisecond).
  double ownMax = 0;
  std::size_t ticks = 0, over8 = 0;
};
GapFigures Summarise(const TickGaps::Gaps& gaps);
// One table row; PrintGapHeader first.
void PrintGapHeader(const char* title);
void PrintGapRow(const char* what, const GapFigures& f, double seconds);
// Prints the header, then the gaps of the window left alone for two
// seconds as the "idle window" row, and gives them.
GapFigures RecordIdleWindow(TickGaps& ticks);

// The child's lines for RunStallChild: the idle floor, the largest gap
// measured and the most thread CPU in one gap.
void ReportStalls(const GapFigures& idle, const GapFigures& measured);
// Two measurements as one: the larger of each figure.
GapFigures Larger(const GapFigures& a, const GapFigures& b);

void RunEventsUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(60));
void RunEventsFor(std::chrono::milliseconds span);

// The browser over a run folder (its data beside it), asking the given
// translation service, made and shown as the program does (creation events,
// then shown in its placement), and torn down in the program's order. Needs
// the QApplication.
class OpenWindow {
 public:
  // With a cache folder, pictures are kept in and taken from it as the
  // program keeps them in the user's; without, nothing outlives the run.
  explicit OpenWindow(const std::filesystem::path& folder, const std::string& serviceUrl = kNoService,
                      const std::filesystem::path& cacheFolder = {}, bool indexOnStart = true);
  ~OpenWindow();
  Browser& browser() { return *browser_; }
  MainWindow& window() { return browser_->window(); }
  // Nothing left to do: the card panel's run has shown every card and every
  // translation, and no background work (role pictures included) is queued
  // or running.
  bool Settled() { return browser_->SettledForMeasuring(); }

 private:
  std::unique_ptr<Browser> browser_;
};

// Clicks the role list's item `index` with the mouse.
void ClickRole(MainWindow& window, int index);

// Times a role switch's local fill: from the click on role `index` until
// the card list has been emptied and every one of its sixteen cards holds
// its picture, frame, name and description. Milliseconds, negative when that
// did not happen within the limit.
double TimeRoleSwitch(MainWindow& window, int index, std::chrono::milliseconds limit);

}  // namespace cb::bench
