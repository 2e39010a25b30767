// One RequestWebPage form POST to a loopback HTTPS server against the same
// exchange made with bare libcurl calls (a new handle and connection each
// time, the same TLS settings). Prints both times and their ratio.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "testing/loopback_server.h"
#include "web/request.h"

namespace {

using cb::testsupport::LoopbackServer;

// Already percent-encoded; sizeof minus one is its byte length, which is also the post size handed
// to libcurl.
constexpr char kForm[] = "from=en&to=zh-CHS&text=The%20quick%20brown%20fox";
// Both benchmarks check only the reply's length against this.
constexpr char kReply[] = "{\"errorCode\":\"0\",\"translateResult\":[[{\"tgt\":\"x\"}]]}";

LoopbackServer* server = nullptr;
// Set in main before any benchmark runs; both benchmarks post to it.
std::string url;

void BM_RequestWebPage(benchmark::State& state) {
  for (auto _ : state) {
    cb::WebRequestOptions options;
    options.method = 1;
    options.postText = cb::Text(std::string_view(kForm));
    cb::Bytes reply = cb::RequestWebPage(cb::Text(url), options);
    if (reply.size() != sizeof kReply - 1) state.SkipWithError("wrong reply");
    benchmark::DoNotOptimize(reply);
  }
}

// libcurl write callback: appends size times count bytes to the string given as CURLOPT_WRITEDATA
// and returns that count, since any other return makes libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_PlainCurl(benchmark::State& state) {
  const std::string referer = "Referer: " + url;
  for (auto _ : state) {
    // A new handle each iteration, so no connection is reused and every request pays the TCP and
    // TLS handshakes.
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const char* line : {"Accept: */*", referer.c_str(), "Accept-Language: zh-cn",
                             "Content-Type: application/x-www-form-urlencoded", "Expect:"}) {
      headers = curl_slist_append(headers, line);
    }
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An empty string turns off any proxy, including one named by environment variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sizeof kForm - 1));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kForm);
    // Certificate and host-name checks are off, so the handshake goes through with whatever
    // certificate the loopback server presents.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // The result is not read; a failed transfer leaves the reply empty, which the size check
    // reports.
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Freed only after cleanup, since the handle refers to the list until then.
    curl_slist_free_all(headers);
    if (reply.size() != sizeof kReply - 1) state.SkipWithError("wrong reply");
    benchmark::DoNotOptimize(reply);
  }
}

// Loopback TLS times swing with the machine's load: the ratio is taken
// between the medians of several repetitions.
BENCHMARK(BM_RequestWebPage)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
// Only aggregate rows such as mean and median are reported; the median is the one
// RecordingReporter keeps.
BENCHMARK(BM_PlainCurl)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's median real time per iteration for the ratio.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // function_name leaves out arguments and repetition suffixes, so the key is the bare name
        // main looks up.
        times[run.run_name.function_name] = run.GetAdjustedRealTime();  // microseconds
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // median microseconds per request
};

}  // namespace

int main(int argc, char** argv) {
  // Runs before any curl_easy_init in this program.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  auto https = std::make_unique<LoopbackServer>(
      [](const cb::testsupport::RecordedRequest&) {
        return cb::testsupport::Reply(200, kReply, {"Content-Type: application/json"});
      },
      LoopbackServer::Options{.tls = true});
  server = https.get();
  url = server->Url("/translationopenseviceapp/trans/TranslateTextAddAlignment.do");

  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.times["BM_RequestWebPage"];
  const double plain = reporter.times["BM_PlainCurl"];
  // Skipped when either benchmark did not run, such as under a filter, so there is no division by
  // zero.
  if (ours > 0 && plain > 0) {
    std::printf("median: RequestWebPage %.1f us, plain libcurl %.1f us, ratio %.3f (goal <= 1.2)\n", ours,
                plain, ours / plain);
  }
  https.reset();
  benchmark::Shutdown();
  return 0;
}
