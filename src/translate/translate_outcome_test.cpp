/*
 * Checks TranslateTextWithOutcome against real sockets. LoopbackServer, SocketServer and
 * FakeTranslationService stand in for the service, and each case is asked through Ask with short
 * time limits. One group of tests covers answers that came but hold no translation. Another covers
 * translations and echoes, and another covers requests that got no answer at all. A further test
 * checks that the outcome call sends the same bytes and gives the same text as TranslateTextAt.
 * The CertificateCheck fixture checks that TLS verification refuses a self-signed server and
 * accepts one signed by an authority given in a file.
 */
#include "translate/translate_outcome.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/concat.h"
#include "testing/fake_translation_service.h"
#include "testing/loopback_server.h"
#include "testing/socket_server.h"
#include "testing/temp_folder.h"
#include "testing/tls_certificate.h"
#include "text/local.h"
#include "translate/translate.h"
#include "translate/translate_at.h"

namespace cb {
namespace {

using Kind = TranslateOutcomeKind;
using testsupport::FakeTranslationService;
using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ScriptedReply;

// A port on which nothing listens: taken from the system, then let go.
int ClosedPort() {
  // Binding to port 0 lets the system pick a free loopback port. getsockname reads which one was
  // picked, and close frees it again, so a later connection to it finds no listener.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::string Path() { return std::string(testsupport::kTranslationPath); }

std::string Words(const TranslateOutcome& outcome) {
  return std::string(TranslateOutcomeWords(outcome).view());
}

// Short limits, so that a service that never answers is given up quickly.
TranslationRequestOptions Quick() {
  TranslationRequestOptions options;
  // totalSeconds of 1 makes the service that never answers end as TimedOut within about a second,
  // instead of waiting out the request's default limits.
  options.limits = {.connectSeconds = 2, .stallSeconds = 1, .totalSeconds = 1};
  return options;
}

TranslateOutcome Ask(const std::string& url, const Text& text = Text("Draw a card."),
                     const TranslationRequestOptions& options = Quick()) {
  // Every case sends source "en" and target "zh"; only the address, the text and the options
  // change.
  return TranslateTextWithOutcome(Text(url), text, Text("en"), Text("zh"), options);
}

ScriptedReply Answer(int status, std::string body) { return Reply(status, body); }

struct ServedCase {
  const char* name;
  std::function<ScriptedReply(const RecordedRequest&)> answer;
  Kind kind;
  std::string words;  // UTF-8
};

TEST(TranslateOutcome, TellsWhatTheServiceAnswered) {
  const std::vector<ServedCase> cases = {
      {"status 404", [](auto&) { return Answer(404, "<h1>Not Found</h1>"); }, Kind::HttpStatus,
       "HTTP 状态 404"},
      {"status 500 with the right JSON shape but no text",
       [](auto&) { return Answer(500, "{\"error\":1}"); }, Kind::HttpStatus, "HTTP 状态 500"},
      {"not JSON", [](auto&) { return Answer(200, "<html>maintenance</html>"); }, Kind::NotJson,
       "回答不是 JSON"},
      {"JSON without the key", [](auto&) { return Answer(200, "{\"listText\":[\"x\"]}"); },
       Kind::NoTargetText, "JSON 中没有 listTargetText"},
      {"a null list", [](auto&) { return Answer(200, "{\"listTargetText\":null}"); },
       Kind::NoTargetText, "JSON 中没有 listTargetText"},
      {"an empty list", [](auto&) { return Answer(200, "{\"listTargetText\":[]}"); },
       Kind::EmptyTranslation, "回答中的译文是空的"},
      {"an empty body", [](auto&) { return Answer(200, ""); }, Kind::EmptyReply, "回答是空的"},
      {"an HTTP/0.9 answer",
       [](auto&) {
         // Bytes with no HTTP status line. The client cannot read them as an HTTP answer, so the
         // exchange ends as Broken. Its words carry the library's own text, so they are left
         // uncompared.
         return ScriptedReply{"just text\r\n", false, true};
       },
       Kind::Broken, ""},
  };
  for (const ServedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a server of its own, so a reply never reaches another case's request.
    LoopbackServer server(c.answer);
    const TranslateOutcome outcome = Ask(server.Url(Path()));
    EXPECT_EQ(outcome.kind, c.kind) << Words(outcome);
    // Every served case here is a failure, so no text may come back even when a body did.
    EXPECT_TRUE(IsTranslationFailure(outcome));
    EXPECT_TRUE(outcome.text.empty());
    if (!c.words.empty()) {
      EXPECT_EQ(TranslateOutcomeWords(outcome), LocalText(c.words));
    }
  }
}

TEST(TranslateOutcome, KeepsTheStartOfTheAnswerAsReceived) {
  // A body of 1013 bytes, far longer than the 256 kept, so the test shows the start is cut and not
  // the whole body.
  const std::string body = "<html>" + std::string(1000, 'x') + "</html>";
  LoopbackServer server([&](auto&) { return Answer(503, body); });
  const TranslateOutcome outcome = Ask(server.Url(Path()));
  EXPECT_EQ(outcome.kind, Kind::HttpStatus);
  EXPECT_EQ(outcome.status, 503);
  EXPECT_EQ(outcome.replyStart.bytes(), body.substr(0, TranslateOutcome::kReplyStartBytes));
  // With a limit of 10 characters, the line holds "<html>" and four of the x's.
  EXPECT_EQ(ReplyStartText(outcome, 10), Text("<html>xxxx"));
}

TEST(TranslateOutcome, ReplyStartIsOneLineOfWholeCharacters) {
  TranslateOutcome outcome;
  // "错误\n" and the first byte of a third character, cut by the kept start.
  outcome.replyStart = Bytes(std::string("\xE9\x94\x99\xE8\xAF\xAF\n\x01x\xE5\x8F", 11));
  // 错 and 误 are three UTF-8 bytes each. "\n" and "\x01" become one space each, and the cut E5 8F
  // is dropped before conversion, leaving 错误, two spaces and "x".
  EXPECT_EQ(ReplyStartText(outcome), TextConcat(LocalText("错误"), "  x"));
  // A limit of 1 still yields the whole first character: in 936 it is two bytes, and the count is
  // by character.
  EXPECT_EQ(ReplyStartText(outcome, 1), LocalText("错"));
  // A default outcome has an empty replyStart, and so an empty line.
  EXPECT_TRUE(ReplyStartText(TranslateOutcome{}).empty());
}

TEST(TranslateOutcome, TellsTranslationFromEcho) {
  // Translates only the one known line and echoes any other line as it is, so one service can give
  // both outcomes.
  FakeTranslationService service({.translate =
                                      [](std::string_view line) {
                                        return line == "Draw a card." ? std::string("抽一张牌。")
                                                                      : std::string(line);
                                      },
                                  .tls = false});
  const TranslateOutcome translated = Ask(service.Url());
  EXPECT_EQ(translated.kind, Kind::Translated);
  EXPECT_EQ(translated.text, LocalText("抽一张牌。"));
  EXPECT_EQ(translated.status, 200);
  EXPECT_FALSE(IsTranslationFailure(translated));

  // Lines come back joined by CR LF whatever the text's own line ends were.
  const TranslateOutcome echoed = Ask(service.Url(), Text("Taunt\nCharge"));
  EXPECT_EQ(echoed.kind, Kind::Echoed);
  EXPECT_EQ(echoed.text, Text("Taunt\r\nCharge"));
  EXPECT_FALSE(IsTranslationFailure(echoed));
  EXPECT_EQ(Words(echoed), std::string(LocalText("服务送回了原文，没有翻译").view()));
}

TEST(TranslateOutcome, TellsWhyNoAnswerCame) {
  // Taken before any server starts, so the servers below cannot be handed the same port by the
  // system.
  const int closed = ClosedPort();
  // Speaks no TLS: takes the connection and closes it at once.
  testsupport::SocketServer hangsUp(0, [](testsupport::SocketStream&) {});
  // A plain HTTP server answers a TLS greeting with an error of its own.
  testsupport::SocketServer plain(0, [](testsupport::SocketStream& stream) {
    // Answers whatever arrives, a TLS greeting included, with plain HTTP. The client fails in the
    // handshake, so the case expects Tls and not HttpStatus.
    stream.WriteAll(
        "HTTP/1.1 400 Bad Request\r\nContent-Length: "
        "0\r\nConnection: close\r\n\r\n");
  });
  // Accepts requests but never replies, so only the time limits from Quick end the exchange.
  FakeTranslationService never({.answers = FakeTranslationService::Answers::Never, .tls = false});

  struct Case {
    std::string name, url;
    Kind kind;
    std::string words;  // UTF-8; empty: not compared
  };
  const std::vector<Case> cases = {
      {"empty address", "", Kind::NoService, "没有设置翻译服务"},
      {"the build's default", "https://translate.invalid" + Path(), Kind::NoService,
       "没有设置翻译服务"},
      {"any host under .invalid", "https://Service.Example.INVALID.:8443/x", Kind::NoService,
       "没有设置翻译服务"},
      {"not a web address", "ftp://127.0.0.1/x", Kind::BadAddress,
       "服务地址不是可用的 http 或 https 地址：ftp://127.0.0.1/x"},
      {"a port out of range", "http://127.0.0.1:70000/x", Kind::BadAddress, ""},
      {"a name no DNS knows", "https://no-such-host.bogus-tld-zz" + Path(), Kind::NameNotFound,
       "服务的名称找不到（DNS）：no-such-host.bogus-tld-zz"},
      {"a closed port", "http://127.0.0.1:" + std::to_string(closed) + Path(), Kind::Refused,
       "连接被拒绝"},
      {"a broken handshake", "https://127.0.0.1:" + std::to_string(hangsUp.port()) + Path(),
       Kind::Tls, ""},
      {"https to a plain server", "https://127.0.0.1:" + std::to_string(plain.port()) + Path(),
       Kind::Tls, ""},
      {"a service that never answers", never.Url(), Kind::TimedOut, "超时"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TranslateOutcome outcome = Ask(c.url);
    EXPECT_EQ(outcome.kind, c.kind) << Words(outcome);
    EXPECT_TRUE(outcome.text.empty());
    // None of these cases reads an answer. Even the plain server's 400 arrives during a failed
    // handshake, so status stays 0.
    EXPECT_EQ(outcome.status, 0);
    if (!c.words.empty()) {
      EXPECT_EQ(TranslateOutcomeWords(outcome), LocalText(c.words));
    }
    // Only the start of TLS words is fixed; the rest is the library's reason, which differs
    // between the two TLS cases.
    if (c.kind == Kind::Tls) {
      // The library's reason follows the words.
      EXPECT_TRUE(Words(outcome).starts_with(std::string(LocalText("TLS 失败：").view())))
          << Words(outcome);
      EXPECT_FALSE(outcome.detail.empty());
    }
  }
}

// The account is made beside the request: the text and the bytes on the
// wire are those of TranslateTextAt.
TEST(TranslateOutcome, RequestsAndTextsAreThoseOfTranslateText) {
  FakeTranslationService service({.glossary = {{"Draw a card.", "抽一张牌。"}}});
  const Text url(service.Url());
  // Three texts, each asked twice, give six requests; even the empty text is posted to the
  // service.
  for (const Text& text : {Text("Draw a card."), Text("Unknown\r\nlines"), Text()}) {
    const Text plainResult = TranslateTextAt(url, text, Text("en"), Text("zh"));
    const TranslateOutcome outcome = TranslateTextWithOutcome(url, text, Text("en"), Text("zh"));
    EXPECT_EQ(outcome.text, plainResult);
  }
  const std::vector<RecordedRequest> requests = service.Requests();
  ASSERT_EQ(requests.size(), 6u);
  // Requests arrive in pairs: TranslateTextAt first, then TranslateTextWithOutcome for the same
  // text, so each pair must match in head and body.
  for (std::size_t i = 0; i < requests.size(); i += 2) {
    EXPECT_EQ(requests[i].head, requests[i + 1].head);
    EXPECT_EQ(requests[i].body, requests[i + 1].body);
  }
}

class CertificateCheck : public ::testing::Test {
 protected:
  // Starts from Quick so a failed handshake ends soon, then sets only the certificate check.
  TranslateOutcome AskWith(const LoopbackServer& server, bool verify, std::string authorityFile) {
    TranslationRequestOptions options = Quick();
    options.certificateCheck = {.verify = verify, .authorityFile = std::move(authorityFile)};
    return Ask(server.Url(Path()), Text("Draw a card."), options);
  }

  // The test authority's certificate in a file, as a client is told to trust
  // it.
  std::string AuthorityFile() {
    // Writes the test authority's PEM into the fixture's temporary folder and returns its path for
    // authorityFile.
    return folder_.Write("authority.pem", testsupport::LoopbackAuthority().authority.certPem)
        .string();
  }

  // Answers any form with the same fixed translation, so a request that gets through always ends
  // as Translated.
  static ScriptedReply Translation(const RecordedRequest& request) {
    return Reply(200, testsupport::ReplyForForm(request.body, [](std::string_view) {
                   return std::string("抽一张牌。");
                 }));
  }

  testsupport::TempFolder folder_;
};

TEST_F(CertificateCheck, SelfSignedIsRefusedOnlyWhenChecked) {
  LoopbackServer selfSigned(&Translation, {.tls = true});
  const TranslateOutcome lenient = AskWith(selfSigned, false, "");
  EXPECT_EQ(lenient.kind, Kind::Translated) << Words(lenient);

  const TranslateOutcome checked = AskWith(selfSigned, true, "");
  EXPECT_EQ(checked.kind, Kind::Tls) << Words(checked);
  EXPECT_NE(checked.detail.view().find("certificate"), std::string_view::npos)
      << checked.detail.view();
  // The count is 1 because only the lenient request got as far as sending its form.
  EXPECT_EQ(selfSigned.RequestCount(),
            1u);  // the checked one never sent its form

  // Trusting another authority does not make it acceptable either.
  EXPECT_EQ(AskWith(selfSigned, true, AuthorityFile()).kind, Kind::Tls);
}

TEST_F(CertificateCheck, TrustedAuthorityIsAccepted) {
  // This server's leaf certificate is signed by the test authority, unlike the self-signed server
  // in the test above.
  LoopbackServer signedByAuthority(
      &Translation, {.tls = true, .certificate = &testsupport::LoopbackAuthority().leaf});
  const TranslateOutcome outcome = AskWith(signedByAuthority, true, AuthorityFile());
  EXPECT_EQ(outcome.kind, Kind::Translated) << Words(outcome);
  EXPECT_EQ(outcome.text, LocalText("抽一张牌。"));
  // Without the authority the system's store does not know it.
  EXPECT_EQ(AskWith(signedByAuthority, true, "").kind, Kind::Tls);
}

}  // namespace
}  // namespace cb
