// Storing translations: a batch write of 1000 roles × 16 descriptions
// against a plain program writing the same bytes to new files and syncing
// once, and against a plain program that also renames its new files over
// the old ones (what the machine itself costs for a safe replacement); PO
// export and import of 16 000 entries against msgfmt reading the
// same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "keep/card_texts.h"
#include "keep/description_edit.h"
#include "keep/po_exchange.h"
#include "keep/write_batch.h"
#include "testing/temp_folder.h"
#include "text/local.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
constexpr int kRoles = 1000;

struct DataSet {
  testsupport::TempFolder temp{"cb-keep-bench"};
  fs::path configuration = temp.MakeFolder("Configuration");
  std::vector<CardText> cards;
  DataSet() {
    const std::string card = LocalText("卡牌").bytes();
    for (int r = 0; r < kRoles; ++r) {
      const fs::path role = configuration / ("role" + std::to_string(r));
      fs::create_directory(role);
      for (int n = 1; n <= 16; ++n) {
        std::ofstream(role / (card + std::to_string(n) + ".card_description"), std::ios::binary)
            << "When this card is played, deal " << n << " damage to role " << r
            << " and draw a card.\r\n#FUGE#" << LocalText("打出时造成伤害并抽一张牌。").bytes();
      }
    }
    cards = ReadCardDescriptions(Text(configuration.string()));
  }
};

DataSet& Data() {
  static DataSet data;
  return data;
}

void BM_BatchWrite(benchmark::State& state) {
  DataSet& data = Data();
  const std::string undo = data.temp.path() / "undo";
  const Text texts[2] = {LocalText("第一种译文"), LocalText("第二种译文")};
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    data.cards = ReadCardDescriptions(Text(data.configuration.string()));
    const Text& text = texts[round++ % 2];
    std::vector<PlannedWrite> writes;
    for (const CardText& card : data.cards)
      writes.push_back({card.path, card.nativePath, card.bytes,
                        *ComposeDescription(card.bytes, text).bytes});
    state.ResumeTiming();
    const BatchOutcome outcome = ExecuteWrites(writes, undo);
    if (CountOutcomes(outcome.files, WriteOutcome::kWritten) != writes.size()) {
      state.SkipWithError("not all written");
      break;
    }
  }
  state.counters["files"] = static_cast<double>(data.cards.size());
}

// Each card's bytes to a new file named after it plus `suffix`, plainly.
void WriteBesideEach(const DataSet& data, const std::string& suffix, benchmark::State& state) {
  for (const CardText& card : data.cards) {
    const std::string path = card.nativePath + suffix;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, card.bytes.data(), card.bytes.size()) < 0) state.SkipWithError("write");
    close(fd);
  }
}

void BM_PlainWriteAndSyncOnce(benchmark::State& state) {
  DataSet& data = Data();
  for (auto _ : state) {
    WriteBesideEach(data, ".plain", state);
    const int folder = open(data.configuration.c_str(), O_RDONLY | O_DIRECTORY);
    syncfs(folder);
    close(folder);
    state.PauseTiming();
    for (const CardText& card : data.cards) unlink((card.nativePath + ".plain").c_str());
    state.ResumeTiming();
  }
}

// New files written and synced once as above, then each renamed over its
// old file in one loop on one thread: no undo record, no check, no
// progress.
void BM_PlainRenameOverOldFiles(benchmark::State& state) {
  DataSet& data = Data();
  for (auto _ : state) {
    WriteBesideEach(data, ".new", state);
    const int folder = open(data.configuration.c_str(), O_RDONLY | O_DIRECTORY);
    syncfs(folder);
    for (const CardText& card : data.cards)
      if (rename((card.nativePath + ".new").c_str(), card.nativePath.c_str()) != 0) state.SkipWithError("rename");
    syncfs(folder);
    close(folder);
  }
}

void BM_ExportPo(benchmark::State& state) {
  DataSet& data = Data();
  const std::string po = data.temp.path() / "cards.po";
  for (auto _ : state) {
    if (!ExportPo(data.cards, po).error.empty()) state.SkipWithError("export failed");
  }
}

void BM_ImportPoPlan(benchmark::State& state) {
  DataSet& data = Data();
  const std::string po = data.temp.path() / "cards.po";
  ExportPo(data.cards, po);
  for (auto _ : state) {
    const ImportPlan plan = PlanPoImport(po, data.cards);
    if (plan.items.size() != data.cards.size()) state.SkipWithError("entries lost");
  }
}

void BM_MsgfmtReadingTheSameFile(benchmark::State& state) {
  DataSet& data = Data();
  const std::string po = data.temp.path() / "cards.po";
  ExportPo(data.cards, po);
  const std::string command = "msgfmt --check -o /dev/null '" + po + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("msgfmt failed");
  }
}

BENCHMARK(BM_BatchWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_PlainWriteAndSyncOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_PlainRenameOverOldFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_ExportPo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportPoPlan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MsgfmtReadingTheSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace cb

BENCHMARK_MAIN();
