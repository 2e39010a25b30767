// app-slow-service-bench: launch to the first painted card with eleven of
// every role's sixteen descriptions waiting for their translation, against
// a loopback stand-in service that answers each request after 300 ms, and
// the same start with every translation stored. The program is
// card-browser-timed (the card browser with the paint probe), told the
// service's address in its environment. Runs alternate; medians.
//
//   app-slow-service-bench [runs]   (default 7 runs of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/app/bench_support.h"
#include "testing/child_process.h"
#include "testing/fake_translation_service.h"

namespace {

namespace bench = cb::bench;
using namespace std::chrono_literals;

constexpr auto kAnswerDelay = 300ms;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  bench::VirtualDisplay display;
  cb::testsupport::FakeTranslationService service(
      {.glossary = cb::testsupport::ReadGlossary(cb::testsupport::SampleGlossaryPath()),
       .answerDelay = kAnswerDelay});
  const std::vector<std::string> environment = {"CARD_BROWSER_TRANSLATION_URL=" + service.Url()};

  bench::ScratchFolder stored("cb-slow-service-stored"), pending("cb-slow-service-pending");
  // Cards 3, 6, 9, 12 and 15 keep their stored translation; the other eleven wait.
  const std::vector<int> waiting = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16};
  if (stored.path().empty() || pending.path().empty() || !bench::MakeSampleRunFolder(stored.path(), true) ||
      !bench::MakeSampleRunFolder(pending.path(), true) ||
      !bench::MakeTranslationsPending(pending.path(), waiting)) {
    std::fprintf(stderr, "cannot make the run folders\n");
    return 1;
  }
  const auto storedProgram = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, stored.path());
  const auto pendingProgram = cb::testsupport::PlaceProgram(CB_TIMED_PROGRAM, pending.path());
  if (storedProgram.empty() || pendingProgram.empty()) return 1;
  std::printf("display: %s; service on 127.0.0.1:%d answers after %lld ms; %d runs each, alternating\n",
              display.description().c_str(), service.port(),
              static_cast<long long>(kAnswerDelay.count()), runs);

  bench::LaunchToFirstPaint(storedProgram, environment);
  bench::LaunchToFirstPaint(pendingProgram, environment);
  std::vector<double> storedMs, pendingMs, requestsPerRun;
  for (int i = 0; i < runs; ++i) {
    const bench::Launch s = bench::LaunchToFirstPaint(storedProgram, environment);
    const std::size_t before = service.Bodies().size();
    const bench::Launch p = bench::LaunchToFirstPaint(pendingProgram, environment);
    if (s.firstPaintMs < 0 || p.firstPaintMs < 0) return 1;
    requestsPerRun.push_back(static_cast<double>(service.Bodies().size() - before));
    storedMs.push_back(s.firstPaintMs);
    pendingMs.push_back(p.firstPaintMs);
  }
  const double sMs = bench::Median(storedMs), pMs = bench::Median(pendingMs);
  std::printf("launch to first painted card (ms)        median    min    max\n");
  std::printf("  eleven translations pending (300 ms)  %7.1f %6.1f %6.1f\n", pMs, bench::Min(pendingMs),
              bench::Max(pendingMs));
  std::printf("  every translation stored              %7.1f %6.1f %6.1f\n", sMs, bench::Min(storedMs),
              bench::Max(storedMs));
  std::printf("  ratio (medians)                       %7.2fx   goal <= 1.2x  %s\n", pMs / sMs,
              bench::Verdict(pMs / sMs <= 1.2));
  std::printf("  requests received per pending run, up to its end 0.7 s after the paint (median): %.0f\n",
              bench::Median(requestsPerRun));
  return 0;
}
