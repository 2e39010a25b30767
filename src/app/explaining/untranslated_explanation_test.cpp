/*
 * Exercises the explanation end to end. A role with one card to translate is browsed against
 * services that fail in different ways, and the band's tooltip, the explanation box and the
 * settings check must all give the same reason. Further tests cover an echoing service, F1 with
 * nothing untranslated, saving a new address, and TLS certificate checking. ExplanationTest builds
 * the browser with a chosen address and request options, and the modal box and dialog are driven
 * through zero-delay timers queued before they open.
 */
#include "app/explaining/untranslated_explanation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <optional>

#include "platform/ui/qt_text.h"
#include "testing/browser_test_support.h"
#include "testing/fake_translation_service.h"
#include "testing/loopback_server.h"
#include "testing/tls_certificate.h"

namespace cb::apptest {
namespace {

using testsupport::FakeTranslationService;
using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ScriptedReply;

// Builds a QString from UTF-8 bytes for the Chinese literals.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Translations the fake services give: the card's English text, and "Hello", the word the settings
// check sends.
const testsupport::Glossary kGlossary{{"Deal 3 damage.", "造成3点伤害。"}, {"Hello", "你好"}};

// A role whose first card alone is to be translated; the others carry
// their translation.
class ExplanationTest : public BrowserTest {
 protected:
  // Card 1 gets English text after the stored cards are made, so it is the card asked for;
  // Element(0, kDescriptionElement) reads it below.
  void SetUp() override {
    const auto role = MakeRole("张飞");
    MakeStoredCards(role, "卡");
    MakeCard(role, 1, "杀", "Deal 3 damage.");
  }

  // The browser as Create() makes it, with these request options.
  MainWindow& CreateWith(const std::string& url, TranslationRequestOptions requests = {},
                         std::function<void(bool)> verifyChosen = {}) {
    // The address is handed over as if it came from the environment, which the settings dialog
    // later names as its source.
    browser = std::make_unique<Browser>(Browser::Options{
        .runDirectory = RunDirectoryText(),
        .data = Data(),
        .serviceUrl = Text(url),
        .serviceSource = ServiceSource::Environment,
        .requestOptions = std::move(requests),
        .verifyCertificatesChosen = std::move(verifyChosen),
    });
    window = &browser->window();
    CurrentBrowser() = browser.get();
    // The tests read the band right after this returns, so the reloads that creation starts are
    // waited for here.
    platform::OpenGuiGate(window);
    browser->RaiseCreationEvents();
    WaitForReloads();
    return *window;
  }

  platform::WindowEx* Band() const { return window->frameComponent(); }

  // Opens the explanation with `open` and hands the box to `use`, which
  // closes it.
  void WithExplanation(const std::function<void()>& open, const std::function<void(QMessageBox&)>& use) {
    // The box is modal and blocks inside open(), so use runs from a zero-delay timer inside the
    // box's event loop; seen shows that the box was found.
    bool seen = false;
    QTimer::singleShot(0, window, [this, use, &seen] {
      auto* box = window->findChild<QMessageBox*>(QStringLiteral("untranslatedExplanation"));
      ASSERT_TRUE(box);
      seen = true;
      use(*box);
    });
    open();
    EXPECT_TRUE(seen);
  }

  void ClickBandCount() {
    // Clicks 12 pixels in from the band's right edge, halfway down, where the count is shown.
    QTest::mouseClick(Band(), Qt::LeftButton, {}, QPoint(Band()->width() - 12, Band()->height() / 2));
  }

  // The settings' check of the address shown, its words.
  static QString CheckIn(SettingsDialog& dialog) {
    // The spy is made before the click so the checked signal cannot be missed; the 30-second wait
    // is far longer than the request limits the rows set.
    QSignalSpy checked(&dialog, &SettingsDialog::checked);
    dialog.findChild<QPushButton*>(QStringLiteral("checkButton"))->click();
    EXPECT_TRUE(checked.wait(30000));
    return dialog.findChild<QLabel*>(QStringLiteral("settingsStatus"))->text();
  }
};

// One way for a service to fail, and what the window says about it.
struct FailingService {
  // Label for SCOPED_TRACE.
  const char* name;
  std::function<ScriptedReply(const RecordedRequest&)> answer;  // null: none listening
  const char* url = nullptr;                                     // instead of a server
  // Expected reason words, looked for in the tooltip, the box and the settings check.
  const char* reason = "";
  const char* received = nullptr;  // the start of the answer shown, if any
  bool silent = false;             // takes the request and never answers
};

TEST_F(ExplanationTest, EachFailureIsExplainedByTheBandAndTheSettingsCheckAlike) {
  // Each row either names an address with no server behind it or scripts a loopback server's
  // answer; port 9 on loopback is used as a port with no listener.
  const FailingService rows[] = {
      {"no service", nullptr, "https://service.invalid/translate", "没有设置翻译服务"},
      {"name not found", nullptr, "http://cb-no-such-host.example.test./translate", "服务的名称找不到（DNS）"},
      {"refused", nullptr, "http://127.0.0.1:9/translate", "连接被拒绝"},
      {"timed out", [](const RecordedRequest&) { return ScriptedReply{"", true}; }, nullptr, "超时", nullptr,
       true},
      {"status", [](const RecordedRequest&) { return Reply(404, "no such page"); }, nullptr, "HTTP 状态 404",
       "no such page"},
      {"not json", [](const RecordedRequest&) { return Reply(200, "<html>登录</html>"); }, nullptr,
       "回答不是 JSON", "<html>登录</html>"},
      {"no listTargetText", [](const RecordedRequest&) { return Reply(200, R"({"error":"quota"})"); }, nullptr,
       "JSON 中没有 listTargetText", R"({"error":"quota"})"},
  };
  for (const FailingService& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<LoopbackServer> server;
    // A server is started only for rows with a scripted answer; the other rows use their own
    // address.
    if (row.answer) server.emplace(row.answer);
    const std::string url = server ? server->Url("/translate") : row.url;
    TranslationRequestOptions requests;
    // Stall and total limits of 1 and 2 seconds keep the silent service's timeout short.
    requests.limits.stallSeconds = 1;
    requests.limits.totalSeconds = 2;
    CreateWith(url, requests);

    // The band's own words stay the progress's; the reason is beside them.
    EXPECT_EQ(Band()->statusText(), Q("1 未译"));
    // The card keeps its English text when the translation fails.
    EXPECT_EQ(Element(0, kDescriptionElement), Q("Deal 3 damage."));
    EXPECT_TRUE(Band()->toolTip().contains(Q(row.reason))) << Band()->toolTip().toStdString();
    EXPECT_TRUE(Band()->toolTip().contains(Q("F1")));

    // A click on the count explains, and offers the settings, whose check
    // says the same.
    std::optional<QString> checkWords;
    WithExplanation([this] { ClickBandCount(); },
                    [&](QMessageBox& box) {
                      const QString text = box.text();
                      EXPECT_TRUE(text.contains(Q("1 张卡牌的描述没有翻译"))) << text.toStdString();
                      EXPECT_TRUE(text.contains(Q("原因：") + Q(row.reason))) << text.toStdString();
                      EXPECT_TRUE(text.contains(Q("服务地址：") + QString::fromStdString(url)));
                      if (row.received) {
                        EXPECT_TRUE(text.contains(Q("收到的内容：") + Q(row.received))) << text.toStdString();
                      }
                      // Queued before the settings button is clicked, so it finds the settings
                      // dialog that opens once the box has closed.
                      QTimer::singleShot(0, window, [&] {
                        auto* dialog = window->findChild<SettingsDialog*>(QStringLiteral("settingsDialog"));
                        ASSERT_TRUE(dialog);
                        // The dialog names the address in force and its source, the environment,
                        // as CreateWith passed it.
                        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("serviceInForce"))->text(),
                                  Q("使用中：") + QString::fromStdString(url) + Q("（来自环境变量）"));
                        checkWords = CheckIn(*dialog);
                        dialog->reject();
                      });
                      box.findChild<QPushButton*>(QStringLiteral("openSettingsButton"))->click();
                    });
    ASSERT_TRUE(checkWords);
    // The settings check starts with the same reason that the box gave.
    EXPECT_TRUE(checkWords->startsWith(Q("没有收到译文：") + Q(row.reason))) << checkWords->toStdString();
    if (row.received) {
      EXPECT_TRUE(checkWords->contains(Q("\n收到的内容：") + Q(row.received)));
    } else {
      // Rows without a reply start must not show the received line at all.
      EXPECT_FALSE(checkWords->contains(Q("收到的内容")));
    }
    // Each row gets a fresh server and browser, which are stopped and closed before the next row.
    if (server) server->Stop();
    CloseBrowser();
  }
}

TEST_F(ExplanationTest, TheCheckSaysAnEchoIsNoTranslation) {
  // The server answers with the very text it was sent, taken from the srcText form field.
  LoopbackServer echo([](const RecordedRequest& request) {
    return Reply(200, testsupport::ReplyWithSegments({testsupport::FormValue(request.body, "srcText")}));
  });
  CreateWith(echo.Url("/translate"));
  // The card's text came back: shown, and counted as no failure.
  EXPECT_EQ(Band()->statusText(), QString());
  std::optional<QString> words;
  WithSettings([&](SettingsDialog& dialog) {
    words = CheckIn(dialog);
    dialog.reject();
  });
  ASSERT_TRUE(words);
  // The check sends "Hello" and, getting the same text back, says that it was echoed.
  EXPECT_EQ(*words, Q("服务送回了原文“Hello”，没有翻译：这个地址可能不是英译中的翻译服务。"));
}

TEST_F(ExplanationTest, F1WithNothingUntranslatedSaysSo) {
  // A plain HTTP fake service that knows the glossary, so the card is translated.
  FakeTranslationService service({.glossary = kGlossary, .tls = false});
  CreateWith(service.Url());
  // Nothing failed, so the tooltip is empty.
  EXPECT_EQ(Band()->toolTip(), QString());
  WithExplanation([this] { window->findChild<QAction*>(QStringLiteral("explainUntranslatedAction"))->trigger(); },
                  [](QMessageBox& box) {
                    EXPECT_EQ(box.text(), Q("这个角色的卡牌描述都已翻译，或自带译文。"));
                    box.reject();
                  });
}

TEST_F(ExplanationTest, SavingAnotherAddressAsksAgainForTheUntranslatedCardsOfTheRoleShown) {
  // Port 9 refuses the connection, so card 1 starts out untranslated.
  CreateWith("http://127.0.0.1:9/translate");
  ASSERT_EQ(Band()->statusText(), Q("1 未译"));
  // The caption is kept to show afterwards that the same role is still displayed.
  const QString caption = window->windowTitle();
  FakeTranslationService service({.glossary = kGlossary, .tls = false});
  WithSettings([&](SettingsDialog& dialog) {
    dialog.findChild<QLineEdit*>(QStringLiteral("serviceUrlField"))->setText(QString::fromStdString(service.Url()));
    // Accepting the dialog saves the address, and the untranslated card is asked for again.
    dialog.accept();
  });
  WaitForReloads();
  EXPECT_EQ(Element(0, kDescriptionElement), Q("造成3点伤害。"));
  EXPECT_EQ(Band()->statusText(), QString());
  EXPECT_EQ(Band()->toolTip(), QString());
  // Only the untranslated card was asked for, and the role stayed.
  EXPECT_EQ(service.Texts(), std::vector<std::string>{"Deal 3 damage."});
  EXPECT_EQ(window->windowTitle(), caption);
  // The second card keeps its stored translation without any request.
  EXPECT_EQ(Element(1, kDescriptionElement), Q("抽牌2"));
  // The settings now name where the address came from.
  WithSettings([&](SettingsDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("serviceInForce"))->text(),
              Q("使用中：") + QString::fromStdString(service.Url()) + Q("（来自设置）"));
    dialog.reject();
  });
}

// A loopback HTTPS translation service presenting the given certificate.
LoopbackServer TlsService(const testsupport::TestCertificate& certificate) {
  return LoopbackServer(
      [](const RecordedRequest& request) {
        // Answers the posted form from the glossary.
        return Reply(200, testsupport::ReplyForForm(kGlossary, request.body));
      },
      {.tls = true, .certificate = &certificate});
}

TEST_F(ExplanationTest, TheCertificateIsCheckedOnlyWhenAsked) {
  // The authority's certificate is written to a file that the rows pass as the trusted authority.
  const auto& authority = testsupport::LoopbackAuthority();
  const std::string authorityFile = (temp.path() / "authority.pem").string();
  std::ofstream(authorityFile) << authority.authority.certPem;
  struct Row {
    const char* name;
    const testsupport::TestCertificate* certificate;
    bool verify;
    std::string authorityFile;
    bool translated;
  };
  // The self-signed certificate passes only when unchecked; the leaf signed by the authority
  // passes a check only when the authority file is given.
  const Row rows[] = {
      {"self-signed, unchecked", &testsupport::LoopbackCertificate(), false, authorityFile, true},
      {"self-signed, checked", &testsupport::LoopbackCertificate(), true, authorityFile, false},
      {"signed by the authority trusted", &authority.leaf, true, authorityFile, true},
      {"signed by an authority the system does not know", &authority.leaf, true, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackServer server = TlsService(*row.certificate);
    TranslationRequestOptions requests;
    // The check setting and the authority file for this row.
    requests.certificateCheck = {row.verify, row.authorityFile};
    CreateWith(server.Url("/translate"), requests);
    EXPECT_EQ(Element(0, kDescriptionElement), Q(row.translated ? "造成3点伤害。" : "Deal 3 damage."));
    // Only a failing row mentions the TLS failure in the tooltip.
    EXPECT_EQ(Band()->toolTip().contains(Q("TLS 失败")), !row.translated) << Band()->toolTip().toStdString();
    std::optional<QString> words;
    WithSettings([&](SettingsDialog& dialog) {
      // The dialog's box reflects the check setting given to the browser.
      EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("verifyBox"))->isChecked(), row.verify);
      words = CheckIn(dialog);
      dialog.reject();
    });
    ASSERT_TRUE(words);
    // The settings check agrees with the card: either a translation of Hello or a TLS failure.
    EXPECT_EQ(words->startsWith(Q(row.translated ? "收到译文：“Hello” → “你好”" : "没有收到译文：TLS 失败")), true)
        << words->toStdString();
    server.Stop();
    CloseBrowser();
  }
}

TEST_F(ExplanationTest, TickingTheCertificateCheckIsRememberedAndAsksAgain) {
  LoopbackServer server = TlsService(testsupport::LoopbackCertificate());
  // Records each certificate-check choice passed to the callback.
  std::vector<bool> chosen;
  TranslationRequestOptions requests;
  // An authority file that does not exist, so nothing extra is trusted once checking is on.
  requests.certificateCheck.authorityFile = "/nonexistent/authority.pem";
  CreateWith(server.Url("/translate"), requests, [&](bool verify) { chosen.push_back(verify); });
  // Unchecked, the self-signed service translates the card.
  ASSERT_EQ(Element(0, kDescriptionElement), Q("造成3点伤害。"));
  // Checked, the self-signed service fails; the translated card stays.
  WithSettings([&](SettingsDialog& dialog) {
    dialog.findChild<QCheckBox*>(QStringLiteral("verifyBox"))->setChecked(true);
    dialog.accept();
  });
  WaitForReloads();
  // Ticking the box reports true once.
  EXPECT_EQ(chosen, std::vector<bool>{true});
  EXPECT_EQ(Element(0, kDescriptionElement), Q("造成3点伤害。"));
  // The translated card is not asked for again: there is still only one request.
  EXPECT_EQ(server.RequestCount(), 1u);
  // A card still untranslated is asked for under the check, and fails.
  CloseBrowser();
  // A new browser with checking on from the start asks for card 1 again, and the self-signed
  // service fails it.
  TranslationRequestOptions checked = requests;
  checked.certificateCheck.verify = true;
  CreateWith(server.Url("/translate"), checked, [&](bool verify) { chosen.push_back(verify); });
  EXPECT_EQ(Band()->statusText(), Q("1 未译"));
  WithSettings([&](SettingsDialog& dialog) {
    // Unticking reports false and asks again without the check, which translates the card.
    dialog.findChild<QCheckBox*>(QStringLiteral("verifyBox"))->setChecked(false);
    dialog.accept();
  });
  WaitForReloads();
  EXPECT_EQ(chosen, (std::vector<bool>{true, false}));
  EXPECT_EQ(Element(0, kDescriptionElement), Q("造成3点伤害。"));
  EXPECT_EQ(Band()->statusText(), QString());
}

TEST(UntranslatedWords, SummaryAndAdviceFollowTheReason) {
  // Builds the summary, the advice and the whole explanation directly, without a window.
  TranslateOutcome refused;
  refused.kind = TranslateOutcomeKind::Refused;
  EXPECT_EQ(UntranslatedSummary({0, 3, 3}, refused), Q("3 张卡牌的描述没有翻译：连接被拒绝"));
  EXPECT_EQ(UntranslatedSummary({1, 0, 3}, std::nullopt), Q("正在翻译卡牌的描述"));
  EXPECT_EQ(UntranslatedSummary({3, 0, 3}, std::nullopt), QString());
  TranslateOutcome tls;
  tls.kind = TranslateOutcomeKind::Tls;
  EXPECT_TRUE(UntranslatedAdvice(tls).contains(Q("校验服务证书")));
  TranslateOutcome none;
  none.kind = TranslateOutcomeKind::NoService;
  // With an empty address the placeholder appears, followed by the NoService advice.
  EXPECT_EQ(ExplainUntranslated({0, 1, 1}, none, Text()),
            Q("1 张卡牌的描述没有翻译，显示的是英文原文。\n\n原因：没有设置翻译服务\n服务地址：（没有）\n\n"
              "在设置中填写翻译服务的地址。"));
}

}  // namespace
}  // namespace cb::apptest
