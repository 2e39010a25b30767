// app-hostile-store-bench: a picture store left in a bad state by another
// program (a broken sync, a copy gone wrong) against an empty one. The data
// set is the sample with every card and role picture its own noisy
// 5600 x 5600 JPEG, so that every picture is kept in the store. One start
// fills a store; the hostile store is that store with its first sixteen
// entries replaced by one foreign 255 MiB file, hard-linked under their
// names. Each launch gets a fresh copy of its store (the program replaces
// the entries it finds foreign). For each side: launch to the first painted
// card, peak memory, and the time from SIGTERM to the program's end, all
// measured from outside; runs alternate; medians.
//
//   app-hostile-store-bench [runs]   (default 5)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/app/bench_support.h"
#include "testing/child_process.h"

namespace {

namespace bench = cb::bench;
namespace fs = std::filesystem;

constexpr int kSide = 5600;
constexpr int kForeignEntries = 16;
constexpr std::uintmax_t kForeignBytes = std::uintmax_t{255} << 20;

// A file of `bytes` bytes that are not zero, as a copied-in foreign file is
// (a sparse file would read faster than any real one).
bool MakeForeignFile(const fs::path& file) {
  std::error_code error;
  if (fs::file_size(file, error) == kForeignBytes) return true;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::string block(1 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + 7) & 0xff);
  for (std::uintmax_t written = 0; written < kForeignBytes && out; written += block.size())
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  return static_cast<bool>(out.flush());
}

std::vector<fs::path> EntriesOf(const fs::path& store) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (const auto& item : fs::recursive_directory_iterator(store, error))
    if (item.is_regular_file()) entries.push_back(item.path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Copies the store `from` into `to` (a cache folder), with the first
// kForeignEntries entries replaced by hard links to `foreign` when given.
bool CopyStore(const fs::path& from, const fs::path& to, const fs::path& foreign) {
  std::error_code error;
  fs::remove_all(to, error);
  fs::create_directories(to, error);
  fs::copy(from, to, fs::copy_options::recursive, error);
  if (error) return false;
  if (foreign.empty()) return true;
  std::vector<fs::path> entries = EntriesOf(to / "card-browser" / "pictures");
  if (static_cast<int>(entries.size()) < kForeignEntries) return false;
  for (int i = 0; i < kForeignEntries; ++i) {
    fs::remove(entries[static_cast<std::size_t>(i)], error);
    fs::create_hard_link(foreign, entries[static_cast<std::size_t>(i)], error);
    if (error) return false;
  }
  return true;
}

struct Side {
  const char* name;
  fs::path store;    // what each launch's cache folder starts as
  fs::path foreign;  // empty: the store as it is
  std::vector<double> ms, mb, exitMs;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  bench::VirtualDisplay display;
  bench::ScratchFolder folder("cb-hostile-store-bench");
  fs::path program;
  if (folder.path().empty() || !bench::MakeSampleRunFolder(folder.path() / "run", true) ||
      !bench::ReplacePictures(folder.path() / "run", bench::NoisyJpeg(kSide), {.cards = true, .roles = true}) ||
      (program = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, folder.path() / "run")).empty()) {
    std::fprintf(stderr, "cannot make the run folder\n");
    return 1;
  }
  const fs::path foreign = fs::temp_directory_path() / "cb-bench-cache" / "foreign-255MiB";
  fs::create_directories(foreign.parent_path());
  if (!MakeForeignFile(foreign)) {
    std::fprintf(stderr, "cannot make %s\n", foreign.c_str());
    return 1;
  }
  // One start fills a store; it is the hostile side's starting point.
  const fs::path filled = folder.path() / "filled";
  const fs::path empty = folder.path() / "empty";
  fs::create_directories(empty);
  if (bench::LaunchToFirstPaint(program, {"XDG_CACHE_HOME=" + filled.string()}, 120000, 5000).firstPaintMs < 0)
    return 1;
  const std::size_t entries = EntriesOf(filled / "card-browser" / "pictures").size();
  std::printf("display: %s; %d runs each, alternating; the filled store holds %zu entries, %d of them "
              "replaced by one foreign %.0f MiB file\n",
              display.description().c_str(), runs, entries, kForeignEntries,
              static_cast<double>(kForeignBytes) / (1 << 20));
  if (static_cast<int>(entries) < kForeignEntries) {
    std::fprintf(stderr, "the store holds too few entries\n");
    return 1;
  }

  std::vector<Side> sides = {{"empty store", empty, {}, {}, {}, {}},
                             {"16 foreign 255 MiB entries", filled, foreign, {}, {}, {}}};
  const fs::path cache = folder.path() / "cache";
  for (int i = 0; i < runs; ++i) {
    for (Side& side : sides) {
      if (!CopyStore(side.store, cache, side.foreign)) {
        std::fprintf(stderr, "cannot copy the store for %s\n", side.name);
        return 1;
      }
      const bench::Launch launch = bench::LaunchToFirstPaint(program, {"XDG_CACHE_HOME=" + cache.string()}, 300000);
      if (launch.firstPaintMs < 0) return 1;
      side.ms.push_back(launch.firstPaintMs);
      side.mb.push_back(launch.maxRssMb);
      side.exitMs.push_back(launch.exitMs < 0 ? 1e9 : launch.exitMs);
    }
  }
  const Side& base = sides.front();
  const Side& hostile = sides.back();
  std::printf("\n%-28s %10s %8s %10s %10s %10s\n", "store", "window ms", "min", "peak MB", "exit ms", "exit max");
  for (const Side& side : sides)
    std::printf("%-28s %10.1f %8.1f %10.1f %10.1f %10.1f\n", side.name, bench::Median(side.ms),
                bench::Min(side.ms), bench::Median(side.mb), bench::Median(side.exitMs), bench::Max(side.exitMs));
  const double ratio = bench::Median(hostile.ms) / bench::Median(base.ms);
  const double extraMb = bench::Median(hostile.mb) - bench::Median(base.mb);
  const double exitMax = bench::Max(hostile.exitMs);
  std::printf("window %.2fx the empty store's (goal <= 1.2x) %s; peak memory %+.1f MB (goal <= +10) %s; "
              "slowest end after SIGTERM %.0f ms (goal <= 1000) %s\n",
              ratio, bench::Verdict(ratio <= 1.2), extraMb, bench::Verdict(extraMb <= 10), exitMax,
              bench::Verdict(exitMax <= 1000));
  return 0;
}
