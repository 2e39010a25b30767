// The one fake of the machine-translation service for tests, benchmarks and
// translation-standin: HTTPS (or HTTP) on 127.0.0.1, on a free port unless
// told otherwise. It answers the form post with {"listTargetText": [...]},
// one segment per line of the posted text, translated from a glossary (text
// the glossary does not know comes back marked "[未译] " + text), and can
// instead answer slowly, only when released, with garbage, with an empty
// list, or never. It records every request.
//
//   FakeTranslationService service({.glossary = {{"Deal 3 damage.", "造成3点伤害。"}}});
//   ... TranslateTextAt(Text(service.Url()), ...) ...
//   EXPECT_EQ(service.Texts(), std::vector<std::string>{"Deal 3 damage."});
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testing/loopback_server.h"

namespace cb::testsupport {

inline constexpr std::string_view kTranslationPath =
    "/translationopenseviceapp/trans/TranslateTextAddAlignment.do";

// English to Chinese, both UTF-8.
using Glossary = std::map<std::string, std::string, std::less<>>;

// Reads "english<TAB>chinese" lines (UTF-8; a trailing "\r" and lines
// without a tab are ignored). A missing file gives an empty glossary.
Glossary ReadGlossary(const std::string& path);
// The glossary the sample data's descriptions are written from.
std::string SampleGlossaryPath();

// The value of `key` in an x-www-form-urlencoded body, decoded ("%XX" and
// "+" for a space); empty when the key is missing.
std::string FormValue(std::string_view body, std::string_view key);

// One line's translation: the glossary entry for the line (or for the line
// trimmed of spaces), else the marked line.
std::string TranslateLine(const Glossary& glossary, std::string_view line);

// {"listTargetText":[...]} with the strings given, JSON-escaped.
std::string ReplyWithSegments(const std::vector<std::string>& segments);

// The JSON reply for a posted form body: one segment per line of srcText
// ("\n" or "\r\n" separated), each through `translate`.
std::string ReplyForForm(std::string_view body,
                         const std::function<std::string(std::string_view)>& translate);
std::string ReplyForForm(const Glossary& glossary, std::string_view body);

// Every byte of the UTF-8 text as "%" and two upper-case hex digits.
std::string PercentAll(std::string_view utf8);
// The form body the program posts for one description (UTF-8).
std::string FormFor(std::string_view descriptionUtf8);

class FakeTranslationService {
 public:
  enum class Answers {
    Translated,  // the segments, from `translate` or else the glossary
    Garbage,     // 200 with a body that is no JSON at all
    Empty,       // 200 with an empty segment list
    Never,       // takes the request and sends nothing until stopped
  };

  struct Options {
    Glossary glossary{};
    // When set, translates each line instead of the glossary.
    std::function<std::string(std::string_view line)> translate{};
    Answers answers = Answers::Translated;
    std::chrono::milliseconds answerDelay{0};  // each answer waits this long first
    bool heldUntilReleased = false;            // each answer waits for Release()
    std::uint16_t port = 0;                    // 0: a free port the system picks
    bool tls = true;
    std::string logPath{};  // when set, each request's raw body is appended, one per line
    // Its threads give way to every other thread of the process, as a
    // service on another machine would take nothing from the program (for
    // benchmarks that measure the program's own threads).
    bool yielding = false;
  };

  // Starts listening at once; throws std::runtime_error when it cannot.
  FakeTranslationService();
  explicit FakeTranslationService(Options options);
  ~FakeTranslationService();  // Stop()
  FakeTranslationService(const FakeTranslationService&) = delete;
  FakeTranslationService& operator=(const FakeTranslationService&) = delete;

  std::uint16_t port() const;
  // The endpoint URL on this service.
  std::string Url() const;
  // "127.0.0.1:<port>", as a Host line names it.
  std::string HostAndPort() const;

  // Texts (UTF-8) whose answer is an empty segment list, as a failing service's.
  void FailFor(std::string text);
  // How long each answer from now on waits.
  void SetDelay(std::chrono::milliseconds delay);
  // Lets the next `count` held answers go.
  void Release(int count = 1);

  // The requests received so far, in order of arrival.
  std::vector<RecordedRequest> Requests() const;
  // Their raw form bodies, and the texts asked for (srcText, UTF-8).
  std::vector<std::string> Bodies() const;
  std::vector<std::string> Texts() const;
  std::size_t Count() const;
  std::size_t ConnectionCount() const;
  // Never-answered requests whose client gave up and closed the connection.
  std::size_t GivenUp() const;
  // The most requests that were being answered at one time.
  int MostAtOnce() const;
  // When request `index` (from 0) arrived; the far future while it has not.
  std::chrono::steady_clock::time_point ArrivalOf(std::size_t index) const;

  // Wakes held and never-answered requests and stops the server. Idempotent.
  void Stop();

 private:
  ScriptedReply Answer(const RecordedRequest& request);

  const Options options_;
  std::atomic<long long> delayMs_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string, std::less<>> failing_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
  int released_ = 0;
  int taken_ = 0;
  int active_ = 0;
  int mostAtOnce_ = 0;
  bool stopping_ = false;
  std::unique_ptr<LoopbackServer> server_;
};

}  // namespace cb::testsupport
