// app-role-scale-bench: launch to the first painted card and peak memory
// with 10, 100 and 1000 roles (copies of the sample's roles under numbered
// names, translations stored), measured from outside; runs alternate between
// the role counts; medians as a growth table against 10 roles.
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
  std::unique_ptr<bench::ScratchFolder> folder;
  std::filesystem::path program;
  std::vector<double> ms, mb;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  bench::VirtualDisplay display;
  std::vector<Scale> scales;
  for (int roles : {10, 100, 1000}) {
    Scale scale{roles, std::make_unique<bench::ScratchFolder>("cb-role-scale-bench"), {}, {}, {}};
    const auto& folder = scale.folder->path();
    if (folder.empty() || !bench::MakeSampleRunFolder(folder, true) || !bench::MakeRoles(folder, roles) ||
        (scale.program = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, folder)).empty()) {
      std::fprintf(stderr, "cannot make the run folder for %d roles\n", roles);
      return 1;
    }
    scales.push_back(std::move(scale));
  }
  std::printf("display: %s; %d runs of each role count, alternating\n", display.description().c_str(), runs);
  for (Scale& scale : scales) bench::LaunchToFirstPaint(scale.program);  // warms the file cache
  for (int i = 0; i < runs; ++i) {
    for (Scale& scale : scales) {
      const bench::Launch launch = bench::LaunchToFirstPaint(scale.program);
      if (launch.firstPaintMs < 0) return 1;
      scale.ms.push_back(launch.firstPaintMs);
      scale.mb.push_back(launch.maxRssMb);
    }
  }
  const double baseMs = bench::Median(scales.front().ms), baseMb = bench::Median(scales.front().mb);
  std::printf("%8s %12s %8s %8s %14s %8s %12s\n", "roles", "first card", "min", "x10", "peak RSS MB",
              "+MB", "KB per role");
  for (const Scale& scale : scales) {
    const double ms = bench::Median(scale.ms), mb = bench::Median(scale.mb);
    const double perRole = scale.roles == scales.front().roles
                               ? 0
                               : (mb - baseMb) * 1024 / (scale.roles - scales.front().roles);
    std::printf("%8d %9.1f ms %8.1f %7.2fx %14.1f %+8.1f %12.1f\n", scale.roles, ms, bench::Min(scale.ms),
                ms / baseMs, mb, mb - baseMb, perRole);
  }
  const double ratio = bench::Median(scales.back().ms) / baseMs;
  const double extra = bench::Median(scales.back().mb) - baseMb;
  std::printf("1000 roles: %.2fx the 10-role time (goal <= 1.2x) and %+.1f MB (goal <= +10 MB): %s\n", ratio,
              extra, bench::Verdict(ratio <= 1.2 && extra <= 10));
  return 0;
}
