#include "translate/translation_reply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/script/script_host.h"
#include "text/local.h"

namespace cb {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(TranslationReplyText, ReadsTheTextsOfTheArray) {
  struct Case {
    std::string reply;
    Text expected;
  };
  const std::vector<Case> cases = {
      {"", Text()},
      {"this is not json", Text()},
      {"<html>502</html>", Text()},
      {R"({"listTargetText":[(function(){while(1){}})()]})", Text()},  // script is not read
      {R"({"other":["x"]})", Text()},
      {R"({"listTargetText":null})", Text()},
      {R"({"listTargetText":[]})", Text()},
      {R"({"listTargetText":"ab"})", Text("a\r\nb")},
      {R"({"listTargetText":{"a":"x"}})", Text()},
      {R"({"listTargetText":["x","y"]})", Text("x\r\ny")},
      {R"({"listTargetText":[null,"b",null]})", Text("\r\nb\r\n")},
      {R"({"listTargetText":[2.5]})", Text("2.5")},
      {R"({"listTargetText":[0.1,100,true,-0,1e21,0.3333333333333333]})",
       Text("0.1\r\n100\r\ntrue\r\n-0\r\n1e+021\r\n0.3333333333333")},
      {R"({"listTargetText":[[1,"x"],{"k":1},{"toString":1}]})",
       Text("1,x\r\n[object Object]\r\n")},
      {R"({"listTargetText":["a\"b\\c","\u0001\u0002","cut\u0000off"]})",
       Text("a\"b\\c\r\n\x01\x02\r\ncut")},
      {"{\"listTargetText\":[\"\xE4\xB8\xAD\xFF\xFE\"]}", LocalText("中??")},
      {"{\"listTargetText\":[\"ok\"]", Text()},
      {"{\"listTargetText\":[\"x\"]}\0{\"listTargetText\":[\"y\"]}"s, Text("x")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranslationReplyText(Bytes(c.reply)), c.expected) << c.reply;
  }
}

// One engine handed on from reply to reply reads each as a fresh one would;
// a reply too big to leave the engine fit gives none back.
TEST(TranslationReplyText, AnEngineHandedOnReadsEachReplyAsAFreshOne) {
  const std::vector<std::string> replies = {
      R"({"listTargetText":["x","y"],"extra":{"deep":[1,2,3]}})",
      R"({"other":["stale?"]})",
      "this is not json",
      R"({"listTargetText":["z"]})",
      "",
      R"({"listTargetText":[null,"b"]})",
  };
  JsonEngine spare = JsonEngine::Make();
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    ASSERT_FALSE(spare.empty());
    JsonEngine next;
    EXPECT_EQ(TranslationReplyText(Bytes(reply), std::move(spare), &next),
              TranslationReplyText(Bytes(reply)));
    spare = std::move(next);
  }
  std::string big = R"({"listTargetText":[")" + std::string(kSpareEngineReplyBytes, 'a') + R"("]})";
  JsonEngine next = JsonEngine::Make();
  EXPECT_EQ(TranslationReplyText(Bytes(big), std::move(spare), &next).size(),
            kSpareEngineReplyBytes);
  EXPECT_TRUE(next.empty());
}

// A reply with a huge array is read as a whole within the engine's one
// bound: it comes back whole or, when the bound is passed, not at all, but
// never cut short.
TEST(TranslationReplyText, AHugeArrayIsReadWholeOrNotAtAll) {
  platform::ScriptHost::SetTimeoutForTesting(1000ms);
  std::string reply = R"({"listTargetText":[)";
  std::string whole;
  for (int i = 0; i < 100'000; ++i) {
    reply += i ? ",0" : "0";
    whole += i ? "\r\n0" : "0";
  }
  reply += "]}";
  const auto start = std::chrono::steady_clock::now();
  const Text result = TranslationReplyText(Bytes(reply));
  EXPECT_TRUE(result.empty() || result == Text(whole)) << result.size() << " bytes read";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  platform::ScriptHost::SetTimeoutForTesting(0ms);
}

}  // namespace
}  // namespace cb
