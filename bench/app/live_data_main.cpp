// app-live-data-bench: a data set of 10 000 roles changed by another writer
// while the real window shows it (offscreen platform, in-process).
//
//   1. A changed description shown: the window on its first role, card 4
//      in view; a new description file (with a stored "#FUGE#" translation,
//      code page 936) renamed over card 4's; the time from the rename until
//      the card list has painted the new text, and the card list viewport's
//      repaints from the rename until 300 ms after that paint. Goal: 1 s and
//      2 repaints at most. Ten times; median and largest.
//   2. A burst: 1000 new files renamed into the shown role's folder and its
//      48 card files written anew (16 descriptions changed) by another
//      thread as fast as it can; the longest gap between the ticks of a 1 ms
//      timer on the window's thread from the first write until the window
//      settled, against the idle window's. Goal: 8 ms at most.
//   3. The search index of the 10 000 roles against the text it holds: the
//      heap the index takes (and its own count) against the bytes of the
//      names and descriptions read. Goal: 2x at most.
//
// The role set is made once and kept in the cache folder; each run links it
// into a scratch folder with the shown role as a copy of its own.
//
//   app-live-data-bench [repeats]   (default 10 changed descriptions)
#include <malloc.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/watching/data_watch.h"
#include "base/concat.h"
#include "bench/app/bench_support.h"
#include "bench/app/window_probe.h"
#include "files/path_title.h"
#include "files/read_file.h"
#include "files/subfolders.h"
#include "search/load/role_reader.h"
#include "search/search_index.h"
#include "text/local.h"

namespace {

namespace bench = cb::bench;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Clock;

constexpr int kRoles = 10000;

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

fs::path CardFile(const fs::path& role, int n, const std::string& extension) {
  return role / fs::u8path("卡牌" + std::to_string(n) + extension);
}

// Writes the bytes to a new file beside `target` and renames it over it, as
// an editor saving does.
bool ReplaceFile(const fs::path& target, const std::string& bytes) {
  const fs::path partial = target.parent_path() / ("." + target.filename().string() + ".new");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(partial, target, error);
  return !error;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the paint events of one widget while it lives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintCounter() override { widget_->removeEventFilter(this); }
  int count = 0;
  Clock::time_point last{};

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count;
      last = Clock::now();
    }
    return false;
  }
  QWidget* widget_;
};

QString ShownDescription(cb::MainWindow& window, int card) {
  const cb::platform::IconItem* item = window.cardList()->item(card - 1);
  return item && item->elements.size() >= 4 ? item->elements[3].text : QString();
}

// Nothing waiting: the watch has no look pending and the window's work is done.
bool AllSettled(bench::OpenWindow& open, cb::DataWatch& watch) { return !watch.busy() && open.Settled(); }

struct ChangeFigures {
  std::vector<double> ms, repaints;
};

ChangeFigures ChangedDescriptions(bench::OpenWindow& open, cb::DataWatch& watch, const fs::path& role, int repeats) {
  ChangeFigures figures;
  cb::MainWindow& window = open.window();
  window.cardList()->scrollTo(window.cardList()->model()->index(3, 0));
  const fs::path description = CardFile(role, 4, ".card_description");
  for (int i = 0; i < repeats; ++i) {
    const std::string token = "K" + std::to_string(i) + "Q";
    const std::string bytes =
        cb::LocalText("Changed text " + token + "#FUGE#改过的描述 " + token).bytes();
    const fs::path partial = role / ".卡牌4.card_description.new";
    std::ofstream(partial, std::ios::binary | std::ios::trunc) << bytes;
    bench::RunEventsFor(50ms);
    PaintCounter paints(window.cardList()->viewport());
    const QString wanted = QString::fromStdString(token);
    const auto renamed = Clock::now();
    fs::rename(partial, description);
    bench::RunEventsUntil([&] { return ShownDescription(window, 4).contains(wanted); }, 10s);
    const int before = paints.count;
    bench::RunEventsUntil([&] { return paints.count > before; }, 2s);
    const Clock::time_point painted = paints.count > before ? paints.last : Clock::time_point{};
    bench::RunEventsFor(300ms);
    if (painted == Clock::time_point{} || !ShownDescription(window, 4).contains(wanted)) {
      std::fprintf(stderr, "change %d not shown\n", i + 1);
      figures.ms.push_back(1e9);
    } else {
      figures.ms.push_back(MsBetween(renamed, painted));
    }
    figures.repaints.push_back(paints.count);
    bench::RunEventsUntil([&] { return AllSettled(open, watch); }, 10s);
  }
  return figures;
}

struct BurstFigures {
  bench::GapFigures gaps;
  double writeMs = 0, settleMs = 0;
  int looks = 0;
};

BurstFigures Burst(bench::OpenWindow& open, cb::DataWatch& watch, const fs::path& role) {
  constexpr int kNewFiles = 1000;
  std::vector<std::string> cards;
  for (int n = 1; n <= 16; ++n)
    for (const char* extension : {".jpg", ".card_name", ".card_description"})
      cards.push_back(ReadBytes(CardFile(role, n, extension)));
  BurstFigures figures;
  QObject guard;
  QObject::connect(&watch, &cb::DataWatch::looked, &guard, [&] { ++figures.looks; });
  bench::TickGaps ticks;
  std::atomic<bool> written{false};
  Clock::time_point writeEnd{};
  const auto start = Clock::now();
  ticks.Record(true);
  std::thread writer([&] {
    const std::string filler(200, 'x');
    // Card file k anew: pictures and names as they were, descriptions changed.
    const auto rewrite = [&](std::size_t k) {
      const int n = static_cast<int>(k / 3) + 1;
      const char* const extensions[] = {".jpg", ".card_name", ".card_description"};
      const std::string number = std::to_string(n);
      ReplaceFile(CardFile(role, n, extensions[k % 3]),
                  k % 3 == 2 ? cb::LocalText("Burst text " + number + "#FUGE#一阵改动 " + number).bytes() : cards[k]);
    };
    std::size_t card = 0;
    for (int k = 0; k < kNewFiles; ++k) {
      const fs::path partial = role / (".burst-" + std::to_string(k) + ".part");
      std::ofstream(partial, std::ios::binary) << filler;
      fs::rename(partial, role / ("burst-" + std::to_string(k) + ".txt"));
      // The card files among them, one every 20 new files.
      if (k % 20 == 0 && card < cards.size()) rewrite(card++);
    }
    while (card < cards.size()) rewrite(card++);
    writeEnd = Clock::now();
    written = true;
  });
  bench::RunEventsUntil([&] { return written.load(); }, 30s);
  writer.join();
  // Settled: the watch took its look after the last write, and the window
  // and its work are idle again for a while.
  const int looksAtEnd = figures.looks;
  bench::RunEventsUntil([&] { return figures.looks > looksAtEnd && AllSettled(open, watch); }, 30s);
  const auto settled = Clock::now();
  ticks.Record(false);
  figures.gaps = bench::Summarise(ticks.Take());
  figures.writeMs = MsBetween(start, writeEnd);
  figures.settleMs = MsBetween(start, settled);
  return figures;
}

struct IndexFigures {
  std::size_t textBytes = 0, heapBytes = 0, heldBytes = 0;
  double seconds = 0;
  std::vector<std::pair<std::string, double>> queryMs;  // median of a few searches each
};

// Words of the sample's cards and their stored translations, and one found nowhere.
const char* const kQueries[] = {"card", "damage", "随从", "伤害", "zyxwvu"};

// The index as the search bar builds it, role after role, over the set's
// roles in listing order.
IndexFigures IndexMemory(const fs::path& set) {
  IndexFigures figures;
  cb::TextList folders;
  cb::ListSubfolders(cb::LocalText((set / "Configuration").string()), folders, {.fullPath = true});
  for (const cb::Text& folder : folders.items())
    for (int n = 1; n <= cb::search::kCardsPerRole; ++n) {
      const cb::Text stem = cb::TextConcat(folder, "/", cb::LocalText("卡牌"), cb::Text(std::to_string(n)));
      figures.textBytes += cb::ReadWholeFile(cb::TextConcat(stem, ".card_name")).size();
      figures.textBytes += cb::ReadWholeFile(cb::TextConcat(stem, ".card_description")).size();
    }
  malloc_trim(0);
  const std::size_t before = mallinfo2().uordblks;
  const auto start = Clock::now();
  auto index = std::make_unique<cb::search::SearchIndex>();
  int role = 0;
  for (const cb::Text& folder : folders.items())
    index->SetRole(role++, cb::search::ReadRoleBlock(folder, cb::PathTitle(folder)));
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  figures.heapBytes = mallinfo2().uordblks - before;
  figures.heldBytes = index->HeldBytes();
  for (const char* query : kQueries) {
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i) {
      const auto begun = Clock::now();
      const auto found = index->Find(cb::LocalText(query));
      ms.push_back(MsBetween(begun, Clock::now()));
      if (found.rows.empty() && std::string_view(query) != "zyxwvu") std::fprintf(stderr, "nothing found for %s\n", query);
    }
    figures.queryMs.emplace_back(query, bench::Median(ms));
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::printf("the %d-role set (made once, then kept)...\n", kRoles);
  std::fflush(stdout);
  const fs::path set = bench::CachedRoleSet(kRoles);
  bench::ScratchFolder scratch("cb-live-data-bench");
  const fs::path role = set.empty() || scratch.path().empty() ? fs::path() : bench::LinkRoleSet(set, scratch.path());
  if (role.empty()) {
    std::fprintf(stderr, "cannot make the run folder\n");
    return 1;
  }

  const IndexFigures index = IndexMemory(set);

  setenv("XDG_CACHE_HOME", (scratch.path() / "cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch.path() / "state").c_str(), 1);
  QApplication app(argc, argv);
  ChangeFigures change;
  BurstFigures burst;
  bench::GapFigures idle;
  {
    bench::OpenWindow open(scratch.path());
    cb::MainWindow& window = open.window();
    auto* watch = window.findChild<cb::DataWatch*>(QStringLiteral("dataWatch"));
    bench::RunEventsFor(1000ms);
    bench::RunEventsUntil([&] { return AllSettled(open, *watch); }, 300s);
    std::printf("offscreen; %d roles, the first one shown (%s)\n", window.roleList()->itemCount(),
                role.filename().c_str());
    change = ChangedDescriptions(open, *watch, role, repeats);
    bench::TickGaps ticks;
    idle = bench::RecordIdleWindow(ticks);
    burst = Burst(open, *watch, role);
    bench::PrintGapRow("burst of 1048 files", burst.gaps, burst.settleMs / 1000);
  }

  std::printf("\n1. a changed description, rename to the painted text: median %.1f ms, largest %.1f ms "
              "(goal <= 1000 ms); repaints median %.0f, most %.0f (goal <= 2): %s\n",
              bench::Median(change.ms), bench::Max(change.ms), bench::Median(change.repaints),
              bench::Max(change.repaints), bench::Verdict(bench::Max(change.ms) <= 1000 && bench::Max(change.repaints) <= 2));
  std::printf("2. a burst of 1048 files written in %.0f ms, settled after %.0f ms (%d looks): longest window-thread "
              "gap %.2f ms against %.2f ms idle, %.1fx (goal <= 8 ms): %s\n",
              burst.writeMs, burst.settleMs, burst.looks, burst.gaps.max, idle.max,
              idle.max > 0 ? burst.gaps.max / idle.max : 0, bench::Verdict(burst.gaps.max <= 8));
  const double ratio = static_cast<double>(index.heapBytes) / static_cast<double>(index.textBytes);
  std::printf("3. search index of %d roles: heap %zu bytes (its own count %zu) against %zu bytes of names and "
              "descriptions, %.2fx (goal <= 2x), built in %.2f s: %s\n",
              kRoles, index.heapBytes, index.heldBytes, index.textBytes, ratio, index.seconds,
              bench::Verdict(ratio <= 2));
  std::printf("   searches over it (median of 9):");
  for (const auto& [query, ms] : index.queryMs) std::printf(" \"%s\" %.2f ms", query.c_str(), ms);
  std::printf("\n");
  return 0;
}
