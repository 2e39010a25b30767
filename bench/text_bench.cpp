// Search, replace and split over 1 MiB and 2 MiB of mixed text (doubling the
// input should about double the time), and TextFind against
// std::string_view::find on plain ASCII text. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/find.h"
#include "text/replace.h"
#include "text/split.h"

namespace {

// Equals 1048576, so the two registered arguments name the runs ".../1048576" and ".../2097152",
// the suffixes PrintRatios looks up.
constexpr std::int64_t kMiB = 1 << 20;

// ASCII words, two-byte characters (some with ASCII second bytes, as GBK
// allows), full-width spaces and a comma every few words.
std::string MixedText(std::size_t size) {
  // A fixed seed makes the text depend only on its size; since generation stops only at the size
  // check, the 1 MiB text is the first 1 MiB of the 2 MiB text, bar its last byte.
  std::mt19937 random(12345);
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  std::string out;
  // One step adds at most 12 bytes (six two-byte characters) or 10 (nine letters and a space), so
  // 16 spare bytes cover the overshoot that resize trims.
  out.reserve(size + 16);
  while (out.size() < size) {
    // Draws 0 to 5: words and two-byte runs each get two chances in six, the two-byte pair and the
    // comma one each.
    switch (below(6)) {
      case 0:
      case 1:
        for (unsigned i = 0, n = 2 + below(8); i < n; ++i) out += static_cast<char>('a' + below(26));
        out += ' ';
        break;
      case 2:
      case 3:
        for (unsigned i = 0, n = 1 + below(6); i < n; ++i) {
          out += static_cast<char>(0xB0 + below(0x48));
          // One trail byte in four comes from 0x40 to 0x7E, the rest from 0xA1 to 0xFE, after lead
          // bytes from 0xB0 to 0xF7.
          out += static_cast<char>(below(4) == 0 ? 0x40 + below(0x3F) : 0xA1 + below(0x5E));
        }
        break;
      case 4:
        out += "\xA1\xA1";
        break;
      default:
        out += ',';
    }
  }
  out.resize(size);
  // resize can cut a two-byte character between its bytes; rewriting any last byte of 0x80 or more
  // keeps the text from ending above ASCII.
  if (static_cast<unsigned char>(out.back()) >= 0x80) out.back() = 'z';
  return out;
}

std::string AsciiText(std::size_t size) {
  std::mt19937 random(54321);
  std::string out(size, ' ');
  for (char& c : out) c = static_cast<char>('a' + random() % 26);
  return out;
}

// Sought near the very end so every search walks the whole text.
const char kNeedle[] = "needle#";

cb::Text WithNeedle(std::string text) {
  // Overwrites 7 bytes (terminator excluded) starting 16 before the end, so the length and the
  // bytes-processed figure stay as asked; at 1 MiB the needle starts at 1048560. The text needs at
  // least 16 bytes.
  text.replace(text.size() - 16, sizeof kNeedle - 1, kNeedle);
  return cb::Text(std::move(text));
}

void BM_TextFind_Mixed(benchmark::State& state) {
  const cb::Text text = WithNeedle(MixedText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(cb::TextFind(text, kNeedle));
  // Counts the whole input once per iteration, so throughput at both sizes compares directly.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_TextFindIgnoreCase_Mixed(benchmark::State& state) {
  const cb::Text text = WithNeedle(MixedText(static_cast<std::size_t>(state.range(0))));
  // The needle is written in upper case while the text holds it in lower case.
  for (auto _ : state) benchmark::DoNotOptimize(cb::TextFind(text, "NEEDLE#", std::nullopt, true));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_TextFindBackward_Mixed(benchmark::State& state) {
  const cb::Text text = WithNeedle(MixedText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(cb::TextFindBackward(text, ","));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_TextReplace_Mixed(benchmark::State& state) {
  // No needle inserted; each comma becomes two bytes, so the result grows one byte per comma.
  const cb::Text text(MixedText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(cb::TextReplace(text, ",", "\r\n"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_TextSplit_Mixed(benchmark::State& state) {
  const cb::Text text(MixedText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(cb::TextSplit(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_TextFind_Ascii(benchmark::State& state) {
  const cb::Text text = WithNeedle(AsciiText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(cb::TextFind(text, kNeedle));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_StringViewFind_Ascii(benchmark::State& state) {
  const cb::Text text = WithNeedle(AsciiText(static_cast<std::size_t>(state.range(0))));
  // Taken once, outside the loop, so only find is timed.
  const std::string_view view = text.view();
  for (auto _ : state) benchmark::DoNotOptimize(view.find(kNeedle));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TextFind_Mixed)->Arg(kMiB)->Arg(2 * kMiB);
BENCHMARK(BM_TextFindIgnoreCase_Mixed)->Arg(kMiB)->Arg(2 * kMiB);
BENCHMARK(BM_TextFindBackward_Mixed)->Arg(kMiB)->Arg(2 * kMiB);
BENCHMARK(BM_TextReplace_Mixed)->Arg(kMiB)->Arg(2 * kMiB);
BENCHMARK(BM_TextSplit_Mixed)->Arg(kMiB)->Arg(2 * kMiB);
BENCHMARK(BM_TextFind_Ascii)->Arg(kMiB)->Arg(2 * kMiB);
BENCHMARK(BM_StringViewFind_Ascii)->Arg(kMiB)->Arg(2 * kMiB);

// Keeps the CPU time per iteration of every run (the machine is shared, so
// wall time is noisy) so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, the median stands for the benchmark.
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        // emplace keeps the first value stored under a name; a later median aggregate of that name
        // replaces it through operator[]. Runs with zero iterations are not stored.
        times_.emplace(run.run_name.str(), run.GetAdjustedCPUTime());
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[run.run_name.str()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nLinearity (time at 2 MiB / time at 1 MiB, 2.0 is linear):\n");
    for (const char* name : {"BM_TextFind_Mixed", "BM_TextFindIgnoreCase_Mixed",
                             "BM_TextFindBackward_Mixed", "BM_TextReplace_Mixed",
                             "BM_TextSplit_Mixed", "BM_TextFind_Ascii"}) {
      // The 2 MiB run is the numerator: 2.1 ms against 1.0 ms prints 2.10.
      PrintRatio(name, std::string(name) + "/2097152", std::string(name) + "/1048576");
    }
    std::printf("\nTextFind / std::string_view::find on ASCII text:\n");
    for (const char* size : {"1048576", "2097152"}) {
      // Above 1.00 means TextFind used more CPU time than std::string_view::find at that size.
      PrintRatio(size, std::string("BM_TextFind_Ascii/") + size,
                 std::string("BM_StringViewFind_Ascii/") + size);
    }
  }

 private:
  void PrintRatio(const std::string& label, const std::string& a, const std::string& b) const {
    const auto x = times_.find(a), y = times_.find(b);
    // A run missing from the map, such as one left out by a filter, or a zero denominator skips
    // the line instead of dividing.
    if (x == times_.end() || y == times_.end() || y->second <= 0) return;
    std::printf("  %-30s %.2f\n", label.c_str(), x->second / y->second);
  }

  // Keyed by full run name, argument included, such as "BM_TextFind_Ascii/1048576".
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Exits with status 1 on flags the library does not recognise, before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Must follow the runs, since only ReportRuns fills times_.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
