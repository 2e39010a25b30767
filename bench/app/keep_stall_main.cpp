// app-keep-stall-bench: the window's thread while a PO import writes 1000
// roles x 16 descriptions. The real main window over a run folder of 1000
// roles with stored translations, a PO file of the whole data set with
// every msgstr changed, then the import as the user runs it: the file
// chosen, the preview, "导入", progress, the summary. The largest gap
// between the ticks of a 1 ms timer on the window's thread from "导入" to
// the summary, against the idle window's. Goal: no gap above 8 ms.
//
//   app-keep-stall-bench
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "bench/app/bench_support.h"
#include "bench/app/window_probe.h"
#include "keep/card_texts.h"
#include "keep/po_exchange.h"
#include "text/local.h"

namespace {

namespace bench = cb::bench;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Clock;

constexpr int kRoles = 1000;

// The whole data set's PO file with every translation changed.
bool WriteChangedPo(const fs::path& folder, const fs::path& po) {
  const std::vector<cb::CardText> cards = cb::ReadCardDescriptions(cb::LocalText((folder / "Configuration").string()));
  if (!cb::ExportPo(cards, po.string()).error.empty()) return false;
  std::ifstream in(po, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Every entry's msgstr but the header's (the first).
  const std::string changed = std::regex_replace(text.str(), std::regex("\nmsgstr \"[^\"\n]+\""),
                                                 "\nmsgstr \"\xE6\x96\xB0\xE8\xAF\x91\xE6\x96\x87\"");
  std::ofstream(po, std::ios::binary | std::ios::trunc) << changed;
  return true;
}

template <class W>
W* Shown(QWidget& window, const char* name) {
  for (W* w : window.findChildren<W*>(QString::fromLatin1(name)))
    if (w->isVisible()) return w;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bench::VirtualDisplay display;
  QApplication app(argc, argv);
  bench::ScratchFolder scratch("cb-keep-stall-bench");
  const fs::path po = scratch.path() / "all.po";
  setenv("XDG_STATE_HOME", (scratch.path() / "state").c_str(), 1);
  if (scratch.path().empty() || !bench::MakeSampleRunFolder(scratch.path(), true) ||
      !bench::MakeRoles(scratch.path(), kRoles) || !WriteChangedPo(scratch.path(), po)) {
    std::fprintf(stderr, "cannot make the data set\n");
    return 1;
  }
  std::printf("display: %s; %d roles x 16 cards, every translation changed by the PO file\n",
              display.description().c_str(), kRoles);
  bench::OpenWindow open(scratch.path());
  cb::MainWindow& window = open.window();
  bench::RunEventsFor(1000ms);
  bench::RunEventsUntil([&] { return open.Settled(); });

  bench::TickGaps ticks;
  const bench::GapFigures idle = bench::RecordIdleWindow(ticks);

  window.findChild<QAction*>(QStringLiteral("importPoAction"))->trigger();
  bench::RunEventsUntil([&] { return Shown<QFileDialog>(window, "poOpenDialog") != nullptr; });
  QFileDialog* chooser = Shown<QFileDialog>(window, "poOpenDialog");
  chooser->selectFile(QString::fromStdString(po.string()));
  static_cast<QDialog*>(chooser)->accept();
  bench::RunEventsUntil([&] { return Shown<QDialog>(window, "poImportPreview") != nullptr; }, 120s);
  QDialog* preview = Shown<QDialog>(window, "poImportPreview");
  bench::RunEventsFor(500ms);

  auto start = Clock::now();
  ticks.Record(true);
  preview->findChild<QAbstractButton*>(QStringLiteral("poImportButton"))->click();
  bench::RunEventsUntil([&] { return Shown<QMessageBox>(window, "keepSummary") != nullptr; }, 600s);
  ticks.Record(false);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const bench::GapFigures writing = bench::Summarise(ticks.Take());
  bench::PrintGapRow("import writing 16000 files", writing, seconds);
  QMessageBox* summary = Shown<QMessageBox>(window, "keepSummary");
  std::printf("summary: %s\n", summary ? summary->text().toStdString().c_str() : "(none)");
  std::printf("import, click to summary: %.1f s; longest window-thread gap %.1f ms (idle %.1f ms), goal <= 8 ms: %s\n",
              seconds, writing.max, idle.max, bench::Verdict(writing.max <= 8));
  return 0;
}
