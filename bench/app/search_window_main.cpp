// app-search-window-bench: the search bar in the real window over 1000
// roles of sixteen cards with about 1 KB descriptions.
//  - One keystroke to results shown: the window thread's own CPU time from
//    the key press until the results list has painted, for each key of a
//    few queries typed letter by letter (goal: at most 4 ms), and the wall
//    time the same takes (the index searched on a worker meanwhile).
//  - Start-up with the index being built against without search: from
//    making the window until its first role's cards and translations are
//    all in and painted, while the index is read behind them; "without"
//    reads no index. Alternating runs, medians (goal: at most 1.05x).
//
//   app-search-window-bench [runs]   (default 7 runs of each start)
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QAbstractItemView>
#include <QTest>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/cards/card_panel.h"
#include "app/finding/card_search.h"
#include "bench/app/bench_support.h"
#include "bench/app/window_probe.h"

namespace {

namespace bench = cb::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRoles = 1000;
constexpr std::size_t kDescriptionBytes = 1024;

const char* const kWords[] = {
    "deal", "damage", "to", "all", "enemies", "fire", "frost", "minion", "summon", "a", "the", "draw",
    "card", "gain", "armor", "your", "hero", "spell", "power", "attack", "health", "destroy", "random",
    "enemy", "friendly", "whenever", "turn", "end", "start", "of", "battlecry", "deathrattle",
    "freeze", "charge", "taunt", "silence", "restore", "it", "and", "this", "each", "weapon"};

std::string Words(std::mt19937& random, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) {
    out += kWords[random() % std::size(kWords)];
    out += random() % 10 == 0 ? ". " : " ";
  }
  return out;
}

// The sample's run folder with its roles replaced by kRoles generated ones:
// each role's picture and card pictures copied from the sample, names and
// descriptions of generated game text, every other card with a stored
// translation.
bool MakeData(const fs::path& folder) {
  if (!bench::MakeSampleRunFolder(folder, true) || !bench::MakeRoles(folder, kRoles)) return false;
  std::mt19937 random(20261213);
  for (const auto& role : fs::directory_iterator(folder / "Configuration")) {
    if (!role.is_directory()) continue;
    for (int n = 1; n <= 16; ++n) {
      const std::string base = "卡牌" + std::to_string(n);
      std::string description = Words(random, kDescriptionBytes);
      if (n % 2 == 0) description += "#FUGE#" + Words(random, 64);
      std::ofstream(role.path() / fs::u8path(base + ".card_description"), std::ios::binary | std::ios::trunc)
          << description;
      std::ofstream(role.path() / fs::u8path(base + ".card_name"), std::ios::binary | std::ios::trunc)
          << Words(random, 12);
    }
  }
  return true;
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The window thread's CPU time for each key of each query, typed into the
// open bar with the index complete.
std::vector<double> KeystrokeCosts(const fs::path& folder, std::size_t& shownRows) {
  bench::OpenWindow open(folder);
  bench::RunEventsUntil([&] { return open.Settled(); });
  open.browser().OpenSearch();
  cb::CardSearch& search = *open.window().findChild<cb::CardSearch*>(QStringLiteral("cardSearch"));
  QLineEdit* field = search.findChild<QLineEdit*>(QStringLiteral("searchField"));
  QListView* results = search.findChild<QListView*>(QStringLiteral("searchResults"));
  bench::RunEventsUntil(
      [&] { return search.progress().indexed == search.progress().total && open.Settled(); },
      std::chrono::minutes(5));
  if (search.progress().indexed != kRoles) std::fprintf(stderr, "index holds %d roles\n", search.progress().indexed);
  std::vector<double> costs, walls;
  for (const char* query : {"fire", "deal damage", "n:frost", "d:\"draw a card\"", "zzzz", "a"}) {
    field->clear();
    bench::RunEventsFor(std::chrono::milliseconds(20));
    for (const char* c = query; *c; ++c) {
      const double before = ThreadCpuMs();
      const auto wallStart = Clock::now();
      // The rows are looked for on a worker: the window's thread sleeps in
      // its event loop until they are shown, then paints them.
      QEventLoop shown;
      bool arrived = false;
      QObject::connect(&search, &cb::CardSearch::resultsShown, &shown, [&] {
        arrived = true;
        shown.quit();
      });
      QTest::keyClick(field, *c);
      if (!arrived) shown.exec();
      results->viewport()->repaint();
      QCoreApplication::processEvents();
      costs.push_back(ThreadCpuMs() - before);
      walls.push_back(MsSince(wallStart));
    }
    const auto rows = static_cast<std::size_t>(results->model()->rowCount());
    shownRows = std::max(shownRows, rows);
    std::printf("  %-18s", query);
    for (std::size_t k = costs.size() - std::strlen(query); k < costs.size(); ++k) std::printf(" %5.2f", costs[k]);
    std::printf("  ms (%zu rows)\n", rows);
  }
  std::printf("keystroke to results shown, wall time: median %.2f ms, p90 %.2f ms, max %.2f ms\n",
              bench::Median(walls), bench::Percentile(walls, 90), bench::Max(walls));
  return costs;
}

// Notes the first paint of a widget.
class PaintSeen : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject*, QEvent* event) override {
    seen = seen || event->type() == QEvent::Paint;
    return false;
  }
};

// Milliseconds from making the window until its first role's cards are in
// and painted.
double StartUp(const fs::path& folder, bool withSearch) {
  const auto start = Clock::now();
  bench::OpenWindow open(folder, bench::kNoService, {}, withSearch);
  PaintSeen painted;
  open.window().cardList()->viewport()->installEventFilter(&painted);
  const auto* cards = open.window().findChild<cb::CardPanel*>(QStringLiteral("cardPanel"));
  bench::RunEventsUntil([&] { return !cards->busy() && painted.seen; }, std::chrono::minutes(1));
  const double ms = MsSince(start);
  bench::RunEventsUntil([&] { return open.Settled(); }, std::chrono::minutes(5));
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  bench::VirtualDisplay display;
  QApplication app(argc, argv);
  bench::ScratchFolder scratch("cb-search-window-bench");
  if (scratch.path().empty() || !MakeData(scratch.path())) {
    std::fprintf(stderr, "cannot make the data set\n");
    return 1;
  }
  std::printf("display: %s; %d roles x 16 cards, %zu-byte descriptions; %d runs of each start\n",
              display.description().c_str(), kRoles, kDescriptionBytes, runs);

  std::size_t rows = 0;
  std::vector<double> costs = KeystrokeCosts(scratch.path(), rows);
  std::printf("keystroke to results shown, window-thread CPU: median %.2f ms, p90 %.2f ms, max %.2f ms "
              "over %zu keys (at most %zu rows shown)\n",
              bench::Median(costs), bench::Percentile(costs, 90), bench::Max(costs), costs.size(), rows);

  StartUp(scratch.path(), true);  // the file cache warm for both
  std::vector<double> with, without;
  for (int i = 0; i < runs; ++i) {
    without.push_back(StartUp(scratch.path(), false));
    with.push_back(StartUp(scratch.path(), true));
  }
  const double withMs = bench::Median(with), withoutMs = bench::Median(without);
  std::printf("start-up to the first role's cards: index being built %.1f ms, without search %.1f ms: %.3fx (goal <= 1.05x): %s\n",
              withMs, withoutMs, withMs / withoutMs, bench::Verdict(withMs / withoutMs <= 1.05));
  std::printf("keystroke (p90): %s\n", bench::Verdict(bench::Percentile(costs, 90) <= 4));
  return 0;
}
