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
#include <string>
#include <vector>

#include "app/browser.h"
#include "app/main_window.h"

namespace cb::bench {

using Clock = std::chrono::steady_clock;

// Where a browser asks for translations when the benchmark runs no service
// of its own: nothing listens there, so every request fails at once.
inline constexpr char kNoService[] = "https://127.0.0.1:9/none";

// Gaps between the ticks of a 1 ms timer on the window's thread, in ms: on
// the wall clock, and in the thread's own CPU time (what the thread itself
// spent between two ticks, whatever other processes took from the machine).
class TickGaps {
 public:
  struct Gaps {
    std::vector<double> wall, cpu;
  };
  TickGaps();
  void Record(bool on);
  Gaps Take() { return std::exchange(gaps_, {}); }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double lastCpuMs_ = 0;
  bool recording_ = false;
  Gaps gaps_;
};

struct GapFigures {
  double max = 0, p99 = 0, median = 0, cpuMax = 0;
  std::size_t ticks = 0, over8 = 0;
};
GapFigures Summarise(const TickGaps::Gaps& gaps);
// One table row; PrintGapHeader first.
void PrintGapHeader(const char* title);
void PrintGapRow(const char* what, const GapFigures& f, double seconds);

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
  bool Settled() { return !browser_->cards().busy() && browser_->work().Idle(); }

 private:
  std::unique_ptr<Browser> browser_;
};

// Clicks the role list's item `index` with the mouse.
void ClickRole(MainWindow& window, int index);

// Times a role switch's local fill: from the click on role `index` until
// the card list has been emptied and its sixteenth card holds its picture,
// frame, name and description. Milliseconds, negative when that did not
// happen within the limit.
double TimeRoleSwitch(MainWindow& window, int index, std::chrono::milliseconds limit);

}  // namespace cb::bench
