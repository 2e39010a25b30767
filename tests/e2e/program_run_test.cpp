// The built program run from outside, in a run folder of its own, against a
// recording HTTPS loopback service named on its command line.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "testing/browser_test_support.h"
#include "testing/child_process.h"
#include "testing/loopback_server.h"
#include "testing/fake_translation_service.h"
#include "tests/e2e/program_environment.h"

namespace cb::e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildExit;
using testsupport::ChildProcess;
using testsupport::LoopbackServer;
using testsupport::PlaceProgram;
using testsupport::FormFor;
using testsupport::ReadFileBytes;
using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ScriptedReply;

constexpr char kPath[] = "/translationopenseviceapp/trans/TranslateTextAddAlignment.do";

// The head of every translation request to the service at `origin`
// ("127.0.0.1:<port>") as it goes out on the wire.
std::string HeadFor(const std::string& origin, std::size_t bodyLength) {
  return std::string("POST ") + kPath + " HTTP/1.1\r\n" +
         "Host: " + origin + "\r\n" +
         "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n" +
         "Accept: */*\r\n" +
         "Referer: https://" + origin + kPath + "\r\n" +
         "Accept-Language: zh-cn\r\n" +
         "Content-Type: application/x-www-form-urlencoded\r\n" +
         "Content-Length: " + std::to_string(bodyLength) + "\r\n";
}

// A translation service whose answers each take a while, so overlapping
// requests would be seen.
class RecordingService : public testsupport::FakeTranslationService {
 public:
  RecordingService()
      : FakeTranslationService({.translate = [](std::string_view) { return std::string("\xE8\xAF\x91"); },
                                .answerDelay = 40ms}) {}
};

class ProgramRun : public apptest::BrowserTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    WriteFile(temp.path() / std::filesystem::u8path("1级图标.jpg"),
              apptest::JpegOf(Qt::darkYellow, 235, 359));
  }

  // The program placed in the run folder and started on the offscreen
  // platform, asking the service at `serviceUrl`.
  std::unique_ptr<ChildProcess> Start(const std::string& serviceUrl) {
    const auto program = PlaceProgram(CB_PROGRAM, temp.path());
    EXPECT_FALSE(program.empty());
    auto child = std::make_unique<ChildProcess>(
        program, ProgramEnvironment(home.path()), std::filesystem::path("/"),
        temp.path() / "stdout.txt", temp.path() / "stderr.txt",
        std::vector<std::string>{"--translation-url", serviceUrl});
    EXPECT_GT(child->pid(), 0);
    return child;
  }

  // Sends the signal and expects a clean exit within a bound.
  void ExpectCleanEndOn(ChildProcess& child, int signal) {
    ASSERT_TRUE(child.Signal(signal));
    const auto end = child.Wait(30s);
    ASSERT_TRUE(end.has_value()) << "still running 30 s after signal " << signal;
    EXPECT_TRUE(end->Clean()) << end->Describe() << "\nstderr:\n"
                              << ReadFileBytes(temp.path() / "stderr.txt");
  }

  static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // Settings and caches of the started program, away from its run folder.
  testsupport::TempFolder home{"cb-e2e-home"};
};

TEST_F(ProgramRun, StartUpTranslatesCardByCardInCardOrderAndEndsCleanlyOnSigterm) {
  const auto role = MakeRole("Alpha");
  for (int n = 1; n <= 16; ++n)
    MakeCard(role, n, "card" + std::to_string(n),
             "Stored " + std::to_string(n) + "#FUGE#" + LocalText("已译" + std::to_string(n)).bytes());
  // Descriptions without a stored translation, UTF-8 as the service will see them.
  const std::vector<std::pair<int, std::string>> pending = {
      {2, "Deal 3 damage."},
      {5, "Fireball: 造成6点伤害\r\nline two"},  // Chinese and a line break, UTF-8 encoded
      {9, "Give a minion +2 attack.#FUGE#"},     // one piece: the whole text, separator included
      {12, ""},                                   // no description file: an empty text is sent
      {16, "a#FUGE#b#FUGE#c"},                    // three pieces: sent whole
  };
  for (const auto& [n, text] : pending) MakeCard(role, n, "pending", LocalText(text).bytes());
  std::filesystem::remove(role / std::filesystem::u8path("卡牌12.card_description"));

  RecordingService service;
  auto child = Start(service.Url());
  ASSERT_TRUE(WaitFor([&] { return service.Count() >= pending.size(); }, 60s))
      << service.Count() << " requests; stderr:\n"
      << ReadFileBytes(temp.path() / "stderr.txt");

  ExpectCleanEndOn(*child, SIGTERM);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), pending.size());
  for (std::size_t i = 0; i < pending.size(); ++i) {
    SCOPED_TRACE("card " + std::to_string(pending[i].first));
    EXPECT_EQ(requests[i].body, FormFor(pending[i].second));
    EXPECT_EQ(requests[i].head, HeadFor(service.HostAndPort(), requests[i].body.size()));
  }
  EXPECT_EQ(service.MostAtOnce(), 1) << "start-up requests overlapped";
  EXPECT_EQ(service.ConnectionCount(), pending.size()) << "one exchange per connection";
}

TEST_F(ProgramRun, StoredTranslationsNeedNoRequestAndSigintEndsCleanly) {
  for (const char* name : {"Alpha", "Bravo"}) MakeStoredCards(MakeRole(name), name);
  RecordingService service;
  auto child = Start(service.Url());
  // Nothing to wait for from outside but the window's start-up: give it time
  // to reach its message loop, then make sure it did not ask for anything.
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(child->Running()) << ReadFileBytes(temp.path() / "stderr.txt");
  ExpectCleanEndOn(*child, SIGINT);
  EXPECT_EQ(service.Count(), 0u);
}

TEST_F(ProgramRun, AHostileServiceStillGivesACleanStartAndEnd) {
  // Each start-up request meets another reply that is not what it should
  // be; the program takes them all, comes up, and ends cleanly.
  const std::vector<ScriptedReply> replies = {
      Reply(200, "not json at all"),
      Reply(200, R"({"listTargetText":[(function(){while(1){}})()]})"),
      Reply(200, std::string(100000, '[')),
      Reply(200, R"({"listTargetText":"not a list"})"),
      ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"listTa", false, true},
      ScriptedReply{"SSH-2.0-OpenSSH_9.2\r\n", false, true},
      Reply(200, "{\"listTargetText\":[\"" + std::string(70 << 20, 'x') + "\"]}"),
      ScriptedReply{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", false, true},
  };
  const auto role = MakeRole("Alpha");
  for (int n = 1; n <= 16; ++n) MakeCard(role, n, "card", "Untranslated " + std::to_string(n));
  std::atomic<std::size_t> next{0};
  LoopbackServer service(
      [&](const RecordedRequest&) { return replies[next++ % replies.size()]; },
      {.tls = true});
  auto child = Start(service.Url(testsupport::kTranslationPath));
  ASSERT_TRUE(WaitFor([&] { return service.RequestCount() >= 16; }, 240s))
      << service.RequestCount() << " requests; stderr:\n"
      << ReadFileBytes(temp.path() / "stderr.txt");
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(child->Running()) << ReadFileBytes(temp.path() / "stderr.txt");
  ExpectCleanEndOn(*child, SIGTERM);
}

TEST_F(ProgramRun, EndsPromptlyOnSigtermWhileAStartUpRequestHangs) {
  // A service that takes each request and never answers: the start-up's
  // first translation hangs, and the program still ends at once, cleanly.
  const auto role = MakeRole("Alpha");
  MakeStoredCards(role, "card");
  MakeCard(role, 3, "pending", "Deal 3 damage.");
  MakeCard(role, 8, "pending", "Draw two.");
  testsupport::FakeTranslationService silent(
      {.answers = testsupport::FakeTranslationService::Answers::Never});
  auto child = Start(silent.Url());
  ASSERT_TRUE(WaitFor([&] { return silent.Count() >= 1; }, 60s))
      << "stderr:\n" << ReadFileBytes(temp.path() / "stderr.txt");
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(child->Running()) << ReadFileBytes(temp.path() / "stderr.txt");
  ASSERT_TRUE(child->Signal(SIGTERM));
  const auto end = child->Wait(10s);
  ASSERT_TRUE(end.has_value()) << "still running 10 s after SIGTERM with a request hanging";
  EXPECT_TRUE(end->Clean()) << end->Describe() << "; stderr:\n"
                            << ReadFileBytes(temp.path() / "stderr.txt");
  EXPECT_EQ(silent.Count(), 1u);
  EXPECT_EQ(silent.Requests()[0].body, FormFor("Deal 3 damage."));
}

TEST_F(ProgramRun, AnUnreachableServiceStillGivesACleanStartAndEnd) {
  // A port the system gave out and nothing listens on any more: every
  // translation fails fast and shows empty.
  std::string closed;
  {
    testsupport::FakeTranslationService gone;
    closed = gone.Url();
  }
  const auto role = MakeRole("Alpha");
  for (int n = 1; n <= 16; ++n) MakeCard(role, n, "card", "Untranslated " + std::to_string(n));
  auto child = Start(closed);
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(child->Running()) << ReadFileBytes(temp.path() / "stderr.txt");
  ExpectCleanEndOn(*child, SIGTERM);
}

}  // namespace
}  // namespace cb::e2e
