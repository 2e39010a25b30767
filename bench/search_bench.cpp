// The card search over 1000 roles of 16 cards with about 1 KB descriptions
// (every other one with a stored translation), written to a temporary
// folder. Prints building the index against just reading the same files,
// the index's memory against the bytes of text it holds, the time of a
// few typical queries (goal: well under 4 ms each), of state queries over
// the 16 000 cards (goal: 5 ms at most) and of counting what matches.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/concat.h"
#include "bench/recording_reporter.h"
#include "files/read_file.h"
#include "search/load/role_reader.h"
#include "search/search_index.h"
#include "testing/temp_folder.h"
#include "text/local.h"
#include "text/number_text.h"

namespace {

constexpr int kRoles = 1000;
constexpr std::size_t kDescriptionBytes = 1024;

struct DataSet {
  cb::testsupport::TempFolder folder{"cb-search-bench"};
  std::vector<cb::Text> roleFolders;
  std::vector<cb::Text> titles;
};

// Words of game text, so that common queries find many cards and a made-up
// one finds none; Chinese phrases for titles and stored translations.
const char* const kWords[] = {
    "deal", "damage", "to", "all", "enemies", "fire", "frost", "minion", "summon", "a",
    "the", "draw", "card", "gain", "armor", "your", "hero", "spell", "power", "+1",
    "attack", "health", "destroy", "random", "enemy", "friendly", "whenever", "turn", "end",
    "start", "of", "battlecry:", "deathrattle:", "freeze", "charge", "taunt", "silence",
    "restore", "2", "3", "it", "and", "this", "each", "player", "weapon", "durability"};
const char* const kChinese[] = {"造成", "伤害", "所有", "敌人", "火焰", "冰霜", "随从", "召唤",
                                "抽一张牌", "获得", "护甲", "英雄", "法术", "攻击力", "生命值"};

std::string Words(std::mt19937& random, std::size_t bytes, bool capitalise) {
  std::string out;
  while (out.size() < bytes) {
    std::string word = kWords[random() % std::size(kWords)];
    if (capitalise && (out.empty() || random() % 8 == 0)) word[0] = static_cast<char>(std::toupper(word[0]));
    out += word;
    out += random() % 10 == 0 ? ". " : " ";
  }
  return out;
}

std::string Chinese(std::mt19937& random, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += cb::LocalText(kChinese[random() % std::size(kChinese)]).bytes();
  return out;
}

std::unique_ptr<DataSet> MakeDataSet() {
  auto data = std::make_unique<DataSet>();
  std::mt19937 random(2024);
  for (int r = 0; r < kRoles; ++r) {
    const std::string name = "role" + std::to_string(r);
    data->folder.MakeFolder(name);
    for (int n = 1; n <= cb::search::kCardsPerRole; ++n) {
      const std::string base = name + "/卡牌" + std::to_string(n);
      data->folder.Write(base + ".card_name", Words(random, 12, true));
      std::string description = Words(random, kDescriptionBytes, true);
      if (n % 2 == 0) description += "#FUGE#" + Chinese(random, 300);
      data->folder.Write(base + ".card_description", description);
    }
    data->roleFolders.push_back(cb::Text((data->folder.path() / name).string()));
    data->titles.push_back(r % 3 == 0 ? cb::LocalText(std::string(kChinese[r % std::size(kChinese)]) + "法师")
                                      : cb::Text("Hero " + std::to_string(r)));
  }
  return data;
}

// Every card file read whole, as the index builder reads them.
std::size_t ReadAll(const DataSet& data) {
  std::size_t bytes = 0;
  const cb::Text card = cb::LocalText("卡牌");
  for (const cb::Text& folder : data.roleFolders) {
    for (int n = 1; n <= cb::search::kCardsPerRole; ++n) {
      const cb::Text base = cb::TextConcat(folder, "/", card, cb::IntegerToText(n));
      bytes += cb::ReadWholeFile(cb::TextConcat(base, ".card_name")).size();
      bytes += cb::ReadWholeFile(cb::TextConcat(base, ".card_description")).size();
    }
  }
  return bytes;
}

void BuildIndex(const DataSet& data, cb::search::SearchIndex& index) {
  for (int r = 0; r < kRoles; ++r) {
    index.SetRole(r, cb::search::ReadRoleBlock(data.roleFolders[r], data.titles[r]));
  }
}

template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

DataSet* data = nullptr;
cb::search::SearchIndex* index = nullptr;

void BM_Query(benchmark::State& state, const char* utf8) {
  const cb::Text query = cb::LocalText(utf8);
  std::size_t rows = 0;
  for (auto _ : state) {
    auto result = index->Search(query);
    rows = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// Find's rows with the matches counted up to countLimit, as the search bar
// asks for them.
void BM_Find(benchmark::State& state, const char* utf8, int countLimit) {
  const cb::Text query = cb::LocalText(utf8);
  cb::search::SearchResult found;
  for (auto _ : state) {
    found = index->Find(query, cb::search::kDefaultResultLimit, countLimit);
    benchmark::DoNotOptimize(found);
  }
  state.counters["rows"] = static_cast<double>(found.rows.size());
  state.counters["counted"] = static_cast<double>(found.cards + found.roles);
}

const char* const kQueries[] = {"fire", "n:fire", "deal damage", "d:\"deal 2\"", "伤害", "r:法师 fire",
                                "e", "zyxwvu", "fire zyxwvu"};
// Every other card of the data set has a stored translation; a few have
// been told other states.
const char* const kStateQueries[] = {"is:untranslated", "状态:未译 r:法师", "is:failed", "is:stored fire",
                                     "-is:stored deal", "fire -deal", "fire OR frost", "zyxwvu OR xyzzy"};
const char* const kCountQueries[] = {"fire", "e", "deal damage", "is:untranslated", "zyxwvu"};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::printf("Writing %d roles x %d cards...\n", kRoles, cb::search::kCardsPerRole);
  auto made = MakeDataSet();
  data = made.get();
  const std::size_t fileBytes = ReadAll(*data);  // also warms the page cache

  // Taken in turns, so that a busy spell on the shared machine falls on both.
  double readSeconds = 1e9, buildSeconds = 1e9;
  for (int run = 0; run < 5; ++run) {
    readSeconds = std::min(readSeconds, Seconds([] { benchmark::DoNotOptimize(ReadAll(*data)); }));
    buildSeconds = std::min(buildSeconds, Seconds([] {
      cb::search::SearchIndex built;
      BuildIndex(*data, built);
    }));
  }

  const std::size_t heapBefore = mallinfo2().uordblks;
  auto kept = std::make_unique<cb::search::SearchIndex>();
  BuildIndex(*data, *kept);
  const std::size_t heapAfter = mallinfo2().uordblks;
  index = kept.get();
  for (int r = 0; r < kRoles; r += 7) {
    index->SetCardState(r, 1, cb::search::CardState::kFailed);
    index->SetCardState(r, 3, cb::search::CardState::kPending);
  }

  for (const char* query : kQueries) {
    benchmark::RegisterBenchmark((std::string("BM_Query/") + query).c_str(), BM_Query, query)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const char* query : kStateQueries) {
    benchmark::RegisterBenchmark((std::string("BM_Query/") + query).c_str(), BM_Query, query)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const char* query : kCountQueries) {
    benchmark::RegisterBenchmark((std::string("BM_Find/") + query).c_str(), BM_Find, query,
                                 cb::search::kDefaultResultLimit)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_FindAll/") + query).c_str(), BM_Find, query, INT_MAX)
        ->Unit(benchmark::kMicrosecond);
  }
  cb::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nIndex build vs plain reading (%zu files, %zu bytes):\n",
              static_cast<std::size_t>(kRoles) * cb::search::kCardsPerRole * 2, fileBytes);
  std::printf("  read %.1f ms, build %.1f ms, ratio %.2f (goal <= 1.5)\n", readSeconds * 1e3,
              buildSeconds * 1e3, buildSeconds / readSeconds);
  const std::size_t heapBytes = heapAfter - heapBefore;
  std::printf("Index memory vs indexed text (%zu text bytes):\n", fileBytes);
  std::printf("  heap %zu bytes (index's own count %zu), ratio %.2f (goal <= ~2)\n", heapBytes,
              index->HeldBytes(), static_cast<double>(heapBytes) / static_cast<double>(fileBytes));
  std::printf("Query times (goal well under 4000 us; state queries at most 5000 us; BM_Find counts\n"
              "up to the %d rows shown and one more, BM_FindAll every match):\n",
              cb::search::kDefaultResultLimit);
  for (const auto& [name, micros] : reporter.times) std::printf("  %-28s %8.1f us\n", name.c_str(), micros);
  benchmark::Shutdown();
  return 0;
}
