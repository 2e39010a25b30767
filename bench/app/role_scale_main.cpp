// app-role-scale-bench: launch to the first painted card and peak memory
// with 10, 100, 1000 and 10 000 roles (copies of the sample's roles under
// numbered names, translations stored; the 10 000-role set is made once and
// kept in the cache folder), measured from outside; runs alternate between
// the role counts; medians as a growth table against 10 roles. Peak memory
// twice: after the window settled (the search index being read by then),
// and in a launch that ends at its first painted card, before the index.
//
//   app-role-scale-bench [runs]   (default 7 runs of each)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/app/bench_support.h"
#include "testing/child_process.h"

namespace {

namespace bench = cb::bench;

struct Scale {
  int roles;
  std::unique_ptr<bench::ScratchFolder> folder;  // none for a cached set
  std::filesystem::path program;
  std::vector<double> ms, mb, firstMb;
};

constexpr char kEndAtFirstPaint[] = "CB_BENCH_END_AT_FIRST_PAINT=1";

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  bench::VirtualDisplay display;
  std::vector<Scale> scales;
  for (int roles : {10, 100, 1000}) {
    Scale scale{roles, std::make_unique<bench::ScratchFolder>("cb-role-scale-bench"), {}, {}, {}, {}};
    const auto& folder = scale.folder->path();
    if (folder.empty() || !bench::MakeSampleRunFolder(folder, true) || !bench::MakeRoles(folder, roles) ||
        (scale.program = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, folder)).empty()) {
      std::fprintf(stderr, "cannot make the run folder for %d roles\n", roles);
      return 1;
    }
    scales.push_back(std::move(scale));
  }
  {
    constexpr int kMany = 10000;
    std::printf("the %d-role set (made once, then kept)...\n", kMany);
    std::fflush(stdout);
    const std::filesystem::path set = bench::CachedRoleSet(kMany);
    Scale scale{kMany, nullptr, {}, {}, {}, {}};
    std::error_code ignored;
    if (!set.empty()) std::filesystem::remove(set / std::filesystem::path(CB_TIMED_PROGRAM).filename(), ignored);
    if (set.empty() || (scale.program = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, set)).empty()) {
      std::fprintf(stderr, "cannot make the %d-role set\n", kMany);
      return 1;
    }
    scales.push_back(std::move(scale));
  }
  std::printf("display: %s; %d runs of each role count, alternating\n", display.description().c_str(), runs);
  for (Scale& scale : scales) bench::LaunchToFirstPaint(scale.program);  // warms the file cache
  for (int i = 0; i < runs; ++i) {
    for (Scale& scale : scales) {
      const bench::Launch launch = bench::LaunchToFirstPaint(scale.program);
      const bench::Launch ended = bench::LaunchToFirstPaint(scale.program, {kEndAtFirstPaint}, 60000, 0);
      if (launch.firstPaintMs < 0 || ended.firstPaintMs < 0) return 1;
      scale.ms.push_back(launch.firstPaintMs);
      scale.mb.push_back(launch.maxRssMb);
      scale.firstMb.push_back(ended.maxRssMb);
    }
  }
  const Scale& base = scales.front();
  const double baseMs = bench::Median(base.ms), baseMb = bench::Median(base.mb);
  const double baseFirstMb = bench::Median(base.firstMb);
  std::printf("%8s %12s %8s %8s %14s %8s %12s %16s %8s\n", "roles", "first card", "min", "x10", "peak RSS MB",
              "+MB", "KB per role", "at 1st card MB", "+MB");
  for (const Scale& scale : scales) {
    const double ms = bench::Median(scale.ms), mb = bench::Median(scale.mb), firstMb = bench::Median(scale.firstMb);
    const double perRole = scale.roles == base.roles ? 0 : (mb - baseMb) * 1024 / (scale.roles - base.roles);
    std::printf("%8d %9.1f ms %8.1f %7.2fx %14.1f %+8.1f %12.1f %16.1f %+8.1f\n", scale.roles, ms,
                bench::Min(scale.ms), ms / baseMs, mb, mb - baseMb, perRole, firstMb, firstMb - baseFirstMb);
  }
  const auto report = [&](const Scale& scale, bool atFirstCard, double mbGoal) {
    const double ratio = bench::Median(scale.ms) / baseMs;
    const double mb = bench::Median(atFirstCard ? scale.firstMb : scale.mb);
    const double baseline = atFirstCard ? baseFirstMb : baseMb;
    std::printf("%d roles: %.1f ms against %.1f ms, %.2fx the 10-role time (goal <= 1.2x); peak memory %s "
                "%.1f MB against %.1f MB, %+.1f MB (goal <= %+.0f MB): %s\n",
                scale.roles, bench::Median(scale.ms), baseMs, ratio, atFirstCard ? "at the first card" : "settled",
                mb, baseline, mb - baseline, mbGoal, bench::Verdict(ratio <= 1.2 && mb - baseline <= mbGoal));
  };
  report(scales[2], false, 10);
  report(scales[3], true, 15);
  return 0;
}
