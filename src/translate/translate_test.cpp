#include "translate/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/fake_translation_service.h"
#include "testing/loopback_server.h"
#include "text/local.h"
#include "translate/body_budget.h"
#include "translate/translate_at.h"

namespace cb {
namespace {

using testsupport::LoopbackServer;
using testsupport::RecordedRequest;
using testsupport::Reply;

TEST(TranslationUrl, IsTheBuildsConstant) {
  std::string url = TranslationUrl().bytes();
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  EXPECT_NE(url.find("/translationopenseviceapp/trans/TranslateTextAddAlignment.do"),
            std::string::npos)
      << url;
}

class AgainstTheStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = new testsupport::FakeTranslationService(
        {.glossary = {{"Gain 5 armor.", "获得5点护甲。"}, {"Deal 3 damage.", "造成3点伤害。"}}});
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }

  Text Translate(const Text& text, std::optional<Text> source, std::optional<Text> target) {
    return TranslateTextAt(Text(service_->Url()), text, std::move(source), std::move(target));
  }
  std::string LastBody() { return service_->Bodies().back(); }

  static testsupport::FakeTranslationService* service_;
};
testsupport::FakeTranslationService* AgainstTheStandin::service_ = nullptr;

TEST_F(AgainstTheStandin, TranslatesLineByLine) {
  EXPECT_EQ(Translate("Gain 5 armor.", Text("en"), Text("zh")), LocalText("获得5点护甲。"));
  EXPECT_EQ(LastBody(),
            "srcLanguage=en&tgtLanguage=zh&srcText=%47%61%69%6E%20%35%20%61%72%6D%6F%72%2E"
            "&viewType=&source=&bizType=general");
  EXPECT_EQ(Translate("Deal 3 damage.\r\nGain 5 armor.\r\nDraw.", Text("en"), Text("zh")),
            LocalText("造成3点伤害。\r\n获得5点护甲。\r\n[未译] Draw."));
}

TEST_F(AgainstTheStandin, ChineseTextGoesOutAsUtf8) {
  EXPECT_EQ(Translate(LocalText("中"), Text("zh"), Text("en")), LocalText("[未译] 中"));
  EXPECT_EQ(LastBody(),
            "srcLanguage=zh&tgtLanguage=en&srcText=%E4%B8%AD&viewType=&source=&bizType=general");
}

TEST_F(AgainstTheStandin, TheFormCarriesAllSixFieldsInOrder) {
  struct Case {
    Text text;
    std::optional<Text> source, target;
    std::string body;
  };
  const std::vector<Case> cases = {
      {Text(), std::nullopt, std::nullopt,
       "srcLanguage=&tgtLanguage=en&srcText=&viewType=&source=&bizType=general"},
      {Text("a b"), Text("en"), Text(""),
       "srcLanguage=en&tgtLanguage=en&srcText=%61%20%62&viewType=&source=&bizType=general"},
      {Text("x\n"), std::nullopt, Text("zh"),
       "srcLanguage=&tgtLanguage=zh&srcText=%78%0A&viewType=&source=&bizType=general"},
      {Text("1"), Text("e n"), Text("z&h"),
       "srcLanguage=e n&tgtLanguage=z&h&srcText=%31&viewType=&source=&bizType=general"},
  };
  for (const auto& c : cases) {
    Translate(c.text, c.source, c.target);
    EXPECT_EQ(LastBody(), c.body);
  }
  // An empty text is still sent and comes back as one empty, marked line.
  EXPECT_EQ(Translate(Text(), Text("en"), Text("zh")), LocalText("[未译] "));
}

// A long text (the form is built in one buffer sized ahead) goes out whole,
// byte for byte as the service's own encoder writes it, and comes back whole.
TEST_F(AgainstTheStandin, ALongMixedTextIsSentWhole) {
  std::string utf8;
  while (utf8.size() < (std::size_t{300} << 10)) utf8 += "Gain 5 armor. 中文 ~_/*\r\n";
  utf8 += "Deal 3 damage.";
  const Text text = LocalText(utf8);
  const Text translated = Translate(text, Text("en"), Text("zh"));
  EXPECT_EQ(LastBody(), testsupport::FormFor(utf8));
  const Text last = LocalText("造成3点伤害。");
  ASSERT_GT(translated.size(), last.size());
  EXPECT_EQ(translated.view().substr(translated.size() - last.size()), last.view());
}

// While the budget of large bodies is spent, a long text waits before its
// request is made, and goes (whole) once there is room; a short text never
// waits.
TEST_F(AgainstTheStandin, ALongTextWaitsForRoomAndAShortOneNever) {
  BodyBudget& budget = TranslationBodyBudget();
  BodyBudget::Ticket spent = budget.Take(kTranslationBodiesInFlight);
  const std::size_t before = service_->Bodies().size();
  const std::string utf8(kTranslationBodyCounted, 'a');
  Text waited;
  std::thread waiting([&] { waited = Translate(Text(utf8), Text("en"), Text("zh")); });
  while (budget.Waiting() == 0) std::this_thread::yield();
  EXPECT_EQ(Translate("Gain 5 armor.", Text("en"), Text("zh")), LocalText("获得5点护甲。"));
  EXPECT_EQ(service_->Bodies().size(), before + 1);
  spent = BodyBudget::Ticket();
  waiting.join();
  EXPECT_EQ(waited, LocalText("[未译] " + utf8));
  EXPECT_EQ(LastBody(), testsupport::FormFor(utf8));
  EXPECT_EQ(budget.InFlight(), 0u);
}

// The reply's reading has its own tests (translation_reply_test.cpp); here
// only what the exchange adds: any status's body is read all the same.
TEST(TranslateReplies, TheBodyOfAnErrorStatusIsRead) {
  LoopbackServer failing([](const RecordedRequest&) {
    return Reply(500, R"({"listTargetText":["late"]})");
  });
  EXPECT_EQ(TranslateTextAt(Text(failing.Url("/t")), Text("q"), std::nullopt, std::nullopt),
            Text("late"));
}

TEST(TranslateReplies, NoServiceGivesEmptyText) {
  std::string url;
  {
    LoopbackServer gone([](const RecordedRequest&) { return Reply(200, "{}"); });
    url = gone.Url("/t");
  }
  EXPECT_EQ(TranslateTextAt(Text(url), Text("q"), Text("en"), Text("zh")), Text());
}

}  // namespace
}  // namespace cb
