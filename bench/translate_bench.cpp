// TranslateText against the loopback stand-in service, next to the bare
// RequestWebPage of the same exchange (same form body, same reply): the
// difference is what the script engines, the stored script and the JSON
// reading add to one translation. Prints both times and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/recording_reporter.h"
#include "testing/fake_translation_service.h"
#include "text/local.h"
#include "translate/percent_encode.h"
#include "translate/translate_at.h"
#include "translate/translation_reply.h"
#include "web/request.h"

namespace {

cb::testsupport::FakeTranslationService* service = nullptr;
// Two sample descriptions of two lines, as the card panel sends them.
const char kText[] = "Summon a 2/2 wolf.\r\nDeal 2 damage to all enemies.";

// The bare exchange's form, as TranslateText makes it.
std::string BareForm() {
  return "srcLanguage=en&tgtLanguage=zh&srcText=" +
         cb::PercentEncode(cb::Text(kText), {.asUtf8 = true}).bytes() +
         "&viewType=&source=&bizType=general";
}

cb::Bytes BareRequest(const cb::Text& url, const std::string& form) {
  cb::WebRequestOptions options;
  options.method = 1;
  options.postText = cb::Text(form);
  return cb::RequestWebPage(url, options);
}

void BM_TranslateText(benchmark::State& state) {
  const cb::Text url(service->Url());
  const cb::Text expected = cb::LocalText("召唤一只2/2的狼。\r\n对所有敌人造成2点伤害。");
  for (auto _ : state) {
    cb::Text result = cb::TranslateTextAt(url, cb::Text(kText), cb::Text("en"), cb::Text("zh"));
    if (result != expected) state.SkipWithError("wrong translation");
    benchmark::DoNotOptimize(result);
  }
}

void BM_BareRequestWebPage(benchmark::State& state) {
  const cb::Text url(service->Url());
  const std::string body = BareForm();
  for (auto _ : state) {
    cb::Bytes reply = BareRequest(url, body);
    if (reply.empty()) state.SkipWithError("no reply");
    benchmark::DoNotOptimize(reply);
  }
}

// The reply's reading alone (engine, stored script, parse, elements): the
// part of the difference that is not the exchange.
void BM_TranslationReplyText(benchmark::State& state) {
  const cb::Bytes reply(std::string_view(
      "{\"listTargetText\":[\"\xE5\x8F\xAC\xE5\x94\xA4\",\"\xE4\xBC\xA4\xE5\xAE\xB3\"]}"));
  for (auto _ : state) {
    cb::Text result = cb::TranslationReplyText(reply);
    if (result.empty()) state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_TranslationReplyText)->Unit(benchmark::kMicrosecond);

// The same reading by an engine kept from the reading before, as
// TranslateText does on a thread that has read a reply already.
void BM_TranslationReplyTextKeptEngine(benchmark::State& state) {
  const cb::Bytes reply(std::string_view(
      "{\"listTargetText\":[\"\xE5\x8F\xAC\xE5\x94\xA4\",\"\xE4\xBC\xA4\xE5\xAE\xB3\"]}"));
  cb::JsonEngine spare = cb::JsonEngine::Make();
  for (auto _ : state) {
    cb::Text result = cb::TranslationReplyText(reply, std::exchange(spare, cb::JsonEngine()), &spare);
    if (result.empty()) state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_TranslationReplyTextKeptEngine)->Unit(benchmark::kMicrosecond);

// Repeated and interleaved (see main), so that load from elsewhere falls on
// both alike.
BENCHMARK(BM_TranslateText)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_BareRequestWebPage)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);

struct Times {
  double wallUs, cpuUs;
};

double ThreadCpuUs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

template <typename Call>
Times TimeOne(Call&& call) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ThreadCpuUs();
  call();
  const double cpuUs = ThreadCpuUs() - cpu;
  return {std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count(),
          cpuUs};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Single calls of each, one after the other in pairs whose order alternates,
// so that whatever load the machine carries falls on both alike; the median
// of each side is compared. Less at the mercy of one busy second than the
// fastest of a few one-second means.
void PairedCalls(int pairs) {
  const cb::Text url(service->Url());
  const std::string form = BareForm();
  std::vector<double> translateWall, bareWall, translateCpu, bareCpu;
  auto translate = [&] {
    const Times t = TimeOne([&] { cb::TranslateTextAt(url, cb::Text(kText), cb::Text("en"), cb::Text("zh")); });
    translateWall.push_back(t.wallUs);
    translateCpu.push_back(t.cpuUs);
  };
  auto bare = [&] {
    const Times t = TimeOne([&] { BareRequest(url, form); });
    bareWall.push_back(t.wallUs);
    bareCpu.push_back(t.cpuUs);
  };
  for (int i = 0; i < 50; ++i) translate(), bare();  // warm both paths
  translateWall.clear(), bareWall.clear(), translateCpu.clear(), bareCpu.clear();
  for (int i = 0; i < pairs; ++i) {
    if (i % 2 == 0) translate(), bare();
    else bare(), translate();
  }
  const double wallRatio = Median(translateWall) / Median(bareWall);
  std::printf("%d alternating pairs of single calls, medians: TranslateText %.1f us, bare %.1f us, "
              "ratio %.3f (goal <= 1.05: %s)\n",
              pairs, Median(translateWall), Median(bareWall), wallRatio,
              wallRatio <= 1.05 ? "met" : "missed");
  std::printf("  calling thread's CPU, medians: %.1f us vs %.1f us, ratio %.3f\n",
              Median(translateCpu), Median(bareCpu), Median(translateCpu) / Median(bareCpu));
}

}  // namespace

int main(int argc, char** argv) {
  auto standin = std::make_unique<cb::testsupport::FakeTranslationService>(
      cb::testsupport::FakeTranslationService::Options{
          .glossary = cb::testsupport::ReadGlossary(cb::testsupport::SampleGlossaryPath())});
  service = standin.get();

  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  cb::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double translate = reporter.times["BM_TranslateText"];
  const double bare = reporter.times["BM_BareRequestWebPage"];
  const double translateCpu = reporter.cpuTimes["BM_TranslateText"];
  const double bareCpu = reporter.cpuTimes["BM_BareRequestWebPage"];
  if (translate > 0 && bare > 0 && bareCpu > 0) {
    const double ratio = translate / bare;
    std::printf("TranslateText %.1f us, bare RequestWebPage %.1f us (fastest repetitions), "
                "ratio %.3f (goal <= 1.05: %s)\n",
                translate, bare, ratio, ratio <= 1.05 ? "met" : "missed");
    std::printf("CPU time of the calling thread: %.1f us vs %.1f us, ratio %.3f\n", translateCpu,
                bareCpu, translateCpu / bareCpu);
  }
  PairedCalls(3000);
  standin.reset();
  benchmark::Shutdown();
  return 0;
}
