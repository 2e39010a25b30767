#include "json/json_object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/script/script_host.h"
#include "base/concat.h"
#include "text/local.h"

namespace cb {
namespace {

using namespace std::chrono_literals;
using platform::ScriptHost;

TEST(JsonObject, AFreshObjectHoldsAnEmptyDocument) {
  JsonObject json;
  ASSERT_TRUE(json.GetHost());
  EXPECT_EQ(json.variableName(), Text("da"));
  EXPECT_EQ(json.ToText(), Text("{}"));
  EXPECT_EQ(json.MemberCount(), 0);
  EXPECT_EQ(json.MemberType(), JsonType::Object);
}

TEST(JsonObject, ParseCountAndGetOfAReply) {
  JsonObject json;
  EXPECT_TRUE(json.Parse(R"({"listTargetText":["p","q"],"other":1})"));
  EXPECT_EQ(json.MemberCount("listTargetText"), 2);
  EXPECT_EQ(json.GetMemberText("listTargetText[0]"), Text("p"));
  EXPECT_EQ(json.GetMemberText("listTargetText[1]"), Text("q"));
  EXPECT_EQ(json.MemberType("listTargetText"), JsonType::Array);
  EXPECT_EQ(json.MemberType("listTargetText[0]"), JsonType::String);
  EXPECT_EQ(json.MemberType("other"), JsonType::Number);
  EXPECT_EQ(json.MemberCount(), 2);
}

TEST(JsonObject, ArrayDocumentsAndKeysBeginningWithABracket) {
  JsonObject json;
  ASSERT_TRUE(json.Parse("[10, 2.5, \"s\", null]"));
  EXPECT_EQ(json.MemberType(), JsonType::Array);
  EXPECT_EQ(json.MemberCount(), 4);
  // da.[0] does not compile: the type is Other, and the text takes the
  // engine's own form.
  EXPECT_EQ(json.MemberType("[0]"), JsonType::Other);
  EXPECT_EQ(json.GetMemberText("[0]"), Text("10"));
  EXPECT_EQ(json.GetMemberText("[1]"), Text("2.5"));
  EXPECT_EQ(json.GetMemberText("[2]"), Text("s"));
  EXPECT_EQ(json.GetMemberText("[3]"), Text());
  EXPECT_EQ(json.GetMemberText("[1]", true), Text("2.5"));
  EXPECT_EQ(json.MemberCount("[2]"), 1);  // the one character of "s"
}

TEST(JsonObject, NumbersComeBackWithThirteenDigits) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"third":0.333333333333333333,"hundred":100,"half":2.5,)"
                         R"("big":12345678901234567,"tiny":0.00001,"yes":true,"no":false,"nil":null})"));
  EXPECT_EQ(json.GetMemberText("third"), Text("0.3333333333333"));
  EXPECT_EQ(json.GetMemberText("hundred"), Text("100"));
  EXPECT_EQ(json.GetMemberText("half"), Text("2.5"));
  EXPECT_EQ(json.GetMemberText("big"), Text("1.234567890123e+016"));
  EXPECT_EQ(json.GetMemberText("tiny"), Text("1e-005"));
  EXPECT_EQ(json.GetMemberText("yes"), Text("true"));
  EXPECT_EQ(json.GetMemberText("no"), Text("false"));
  EXPECT_EQ(json.GetMemberText("nil"), Text());
  EXPECT_EQ(json.GetMemberText("missing"), Text());
  EXPECT_EQ(json.GetMemberNumber("half"), 2.5);
  EXPECT_EQ(json.GetMemberNumber("missing.deeper"), 0.0);
  EXPECT_EQ(json.MemberType("yes"), JsonType::Boolean);
  EXPECT_EQ(json.MemberType("nil"), JsonType::Null);
  EXPECT_EQ(json.MemberType("missing"), JsonType::Null);
  EXPECT_EQ(json.MemberType("missing.deeper"), JsonType::Other);
}

TEST(JsonObject, EmptyKeysAndMissingMembers) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"a":{"x":1},"b":[1,2,3]})"));
  EXPECT_EQ(json.GetMemberText(""), Text());
  EXPECT_EQ(json.GetMemberText("", true), Text());
  EXPECT_EQ(json.MemberCount("missing"), -2);
  EXPECT_EQ(json.MemberCount("missing.deeper"), 0);
  EXPECT_FALSE(json.HasMember("missing"));
  EXPECT_TRUE(json.HasMember("a.x"));
  EXPECT_EQ(json.GetMemberText("a", true), Text(R"({"x":1})"));
  EXPECT_EQ(json.GetMemberJson("b"), Text("[1,2,3]"));
  EXPECT_EQ(json.MemberType("a"), JsonType::Object);
}

TEST(JsonObject, ChineseTextCrossesIn936) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(LocalText(R"({"t":["获得5点护甲。","\u51bb\u7ed3"]})")));
  EXPECT_EQ(json.GetMemberText("t[0]"), LocalText("获得5点护甲。"));
  EXPECT_EQ(json.GetMemberText("t[1]"), LocalText("冻结"));
}

TEST(JsonObject, ParseFailuresLeaveNullOrUndefined) {
  JsonObject json;
  EXPECT_FALSE(json.Parse(""));
  EXPECT_EQ(json.MemberCount("listTargetText"), 0);
  EXPECT_FALSE(json.Parse("not json at all"));
  EXPECT_EQ(json.MemberType(), JsonType::Null);
  EXPECT_EQ(json.MemberCount("listTargetText"), 0);
  EXPECT_FALSE(json.Parse("null"));
  EXPECT_TRUE(json.Parse("2.5"));
  EXPECT_EQ(json.MemberType(), JsonType::Number);
  // A JSON string stays a string; its content is not run.
  EXPECT_TRUE(json.Parse(R"j("({a:[1,2]})")j"));
  EXPECT_EQ(json.MemberType(), JsonType::String);
  EXPECT_EQ(json.MemberCount("a"), -2);  // nothing there to enumerate
}

// Text handed to Parse is data, whatever it holds: script around or inside
// it never runs, and JSON's own forms are all that is read.
TEST(JsonObject, ParseNeverRunsTheText) {
  const std::vector<std::string> scripts = {
      "(y=1, {\"a\":1})",
      "{\"a\":1};y=1",
      "{\"a\":(y=1)}",
      "{a:1}",                      // script object, not JSON
      "{\"a\":'single'}",
      "[1,2,]",
      "\"y=1\"",                  // a string whose content would be script
      "{\"listTargetText\":[(function(){y=1;return 'x'})()]}",
  };
  for (const std::string& text : scripts) {
    JsonObject json;
    json.Parse(Text(text));
    EXPECT_FALSE(json.GetHost()->EvalTruth("typeof y != 'undefined'")) << text;
  }
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"listTargetText":["while(1){}","y=1"]})"));
  EXPECT_EQ(json.GetMemberText("listTargetText[0]"), Text("while(1){}"));
  EXPECT_EQ(json.GetMemberText("listTargetText[1]"), Text("y=1"));
  EXPECT_FALSE(json.GetHost()->EvalTruth("typeof y != 'undefined'"));
  // The carrier of the text is gone once it is read.
  EXPECT_FALSE(json.GetHost()->EvalTruth("typeof cb__parseInput != 'undefined'"));
}

TEST(JsonObject, ASecondParseForgetsTheFirst) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"a":1})"));
  json.SetMemberNumber("b", 2);
  json.GetHost()->Eval("var x=5");
  ASSERT_TRUE(json.Parse(R"({"c":3})"));
  EXPECT_EQ(json.GetMemberText("c"), Text("3"));
  ASSERT_TRUE(json.Parse(R"({"d":4})"));
  EXPECT_EQ(json.ToText(), Text(R"({"d":4})"));
  EXPECT_FALSE(json.GetHost()->EvalTruth("typeof x != 'undefined'"));
}

TEST(JsonObject, ParseAsTheFirstUseMakesOneEngine) {
  JsonObject json;
  EXPECT_TRUE(json.Parse(R"({"a":1})"));
  EXPECT_EQ(json.GetHost().use_count(), 2);
  JsonObject fresh;
  auto host = fresh.GetHost();  // made now, and replaced by the Parse
  EXPECT_TRUE(fresh.Parse(R"({"a":1})"));
  EXPECT_NE(fresh.GetHost(), host);
  EXPECT_EQ(host->EvalText("JSON.stringify(da)"), "{}");
}

TEST(JsonObject, CopySharesTheEngineUntilAParse) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"a":1})"));
  JsonObject copy = json.Copy();
  EXPECT_EQ(copy.GetHost(), json.GetHost());
  EXPECT_EQ(json.GetHost().use_count(), 3);  // two objects and this call's reference
  copy.SetMemberNumber("b", 2);
  EXPECT_EQ(json.ToText(), Text(R"({"a":1,"b":2})"));
  json.Destroy();
  EXPECT_FALSE(json.GetHost());
  EXPECT_EQ(json.ToText(), Text());
  EXPECT_EQ(copy.ToText(), Text(R"({"a":1,"b":2})"));
  // Objects built by construction never see each other's document.
  JsonObject other;
  EXPECT_EQ(other.ToText(), Text("{}"));
}

TEST(JsonObject, QuotedValuesAreNotEscaped) {
  JsonObject json;
  json.SetMember("s", "plain");
  EXPECT_EQ(json.GetMemberText("s"), Text("plain"));
  json.SetMember("s", "it's");  // the statement fails; nothing changes
  EXPECT_EQ(json.GetMemberText("s"), Text("plain"));
  json.SetMember("o", "[1,2]", true);
  EXPECT_EQ(json.MemberType("o"), JsonType::Array);
  json.SetMember("e", "", true);
  EXPECT_EQ(json.GetMemberJson("e"), Text("{}"));
}

TEST(JsonObject, EditingOperations) {
  JsonObject json;
  json.SetMemberJson("list", "[1,2,3,4]");
  json.RemoveItemAtPath("list[1]");
  EXPECT_EQ(json.GetMemberJson("list"), Text("[1,3,4]"));
  json.SetMember("s", "text");
  json.AppendToArray("x", "s");  // a string member becomes a one-element array
  EXPECT_EQ(json.GetMemberJson("s"), Text(R"(["x"])"));
  json.AppendToArray("5", "s", true);
  EXPECT_EQ(json.GetItemText(1, "s"), Text("5"));
  EXPECT_EQ(json.GetItemText(0, "s", true), Text(R"("x")"));
  json.AppendToArray("{k:[1]}", "s", true);
  JsonObject item = json.GetItemObject(2, "s");
  EXPECT_EQ(item.ToText(), Text(R"({"k":[1]})"));
  // A string element comes back as that string.
  EXPECT_EQ(json.GetItemObject(0, "s").ToText(), Text(R"("x")"));
  JsonObject member = json.GetMemberObject("list");
  EXPECT_EQ(member.MemberCount(), 3);
  EXPECT_NE(member.GetHost(), json.GetHost());
  json.DeleteMember("s");
  EXPECT_FALSE(json.HasMember("s"));
  json.SetMemberNumber("n", 1e13);
  EXPECT_EQ(json.GetMemberNumber("n"), 1e13);

  TextList names{Text("old")};
  EXPECT_EQ(json.ListMemberNames(names), 2);
  EXPECT_EQ(names, (TextList{Text("list"), Text("n")}));
  EXPECT_FALSE(json.GetHost()->EvalTruth("ary != null"));

  json.ResetAs(5);
  EXPECT_EQ(json.MemberType(), JsonType::Array);
  json.AppendToArray("a");
  json.AppendToArray("b");
  json.SetItem(0, "z");
  json.RemoveItem(1);
  EXPECT_EQ(json.ToText(), Text(R"(["z"])"));
  json.ResetAs(3);  // no such type: unchanged
  EXPECT_EQ(json.MemberType(), JsonType::Array);
  json.ResetAs(0);
  EXPECT_EQ(json.ToText(), Text("{}"));
  json.SetRoot("7", true);
  EXPECT_EQ(json.ToText(), Text("7"));
  json.ClearDocument();
  EXPECT_EQ(json.ToText(), Text("{}"));
}

TEST(JsonObject, TheStoredScriptAddsEnumerableHelpers) {
  JsonObject json;
  auto host = json.GetHost();
  EXPECT_EQ(host->EvalText("var n=''; for (var k in {}) n=n+k+','; n"),
            "toJSONString,parseJSON,");
  EXPECT_EQ(host->EvalText("({a:[1]}).toJSONString()"), R"({"a":[1]})");
  EXPECT_EQ(host->EvalNumber("'{\"b\":3}'.parseJSON().b"), 3.0);
  EXPECT_EQ(host->EvalText("typeof Date.prototype.toJSON"), "function");
  EXPECT_EQ(host->EvalText("JSON.stringify(new Date(0))"), "\"1970-01-01T00:00:00.000Z\"");
}

TEST(JsonObject, WithoutAnEngineEverythingYieldsNothing) {
  ScriptHost::FailCreationForTesting(true);
  JsonObject json;
  EXPECT_FALSE(json.GetHost());
  ScriptHost::FailCreationForTesting(false);
  EXPECT_FALSE(json.Parse(R"({"a":1})"));  // no new attempt
  EXPECT_FALSE(json.GetHost());
  EXPECT_EQ(json.MemberCount(), 0);
  EXPECT_EQ(json.GetMemberText("a"), Text());
  EXPECT_EQ(json.MemberType("a"), JsonType::Other);
  EXPECT_FALSE(json.HasMember("a"));
  TextList names{Text("old")};
  EXPECT_EQ(json.ListMemberNames(names), 0);
  EXPECT_TRUE(names.empty());
  json.SetMember("a", "b");
  EXPECT_EQ(json.ToText(), Text());
}

// Text from the network runs as script; each of these comes back within
// the bound as a refused parse, and the object parses the next text.
class HostileParse : public ::testing::Test {
 protected:
  void SetUp() override { ScriptHost::SetTimeoutForTesting(300ms); }
  void TearDown() override { ScriptHost::SetTimeoutForTesting(0ms); }
};

TEST_F(HostileParse, RefusedInTimeAndTheObjectStaysUsable) {
  const std::vector<std::string> inputs = {
      "(function(){while(1){}})()",
      "(function(){var a=[];while(1){a.push('m'.repeat(100000)+a.length)}})()",
      "(function f(){return f()})()",
      std::string(100000, '[') + std::string(100000, ']'),
      std::string(100000, '{') + std::string(100000, '}'),
      "(function(){try{while(1){}}finally{while(1){}}})()",
  };
  JsonObject json;
  for (const auto& input : inputs) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(json.Parse(Text(input))) << input.substr(0, 50);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << input.substr(0, 50);
    EXPECT_EQ(json.MemberCount("listTargetText"), 0);
    EXPECT_TRUE(json.Parse(R"({"listTargetText":["ok"]})"));
    EXPECT_EQ(json.GetMemberText("listTargetText[0]"), Text("ok"));
  }
  // A string of script is only a string.
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(json.Parse(R"("var s='x';while(1){s=s+s}")"));
  EXPECT_EQ(json.MemberType(), JsonType::String);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(HostileParse, ADocumentThatFightsItsReaders) {
  // A document whose members run script when read (made through the
  // setters, which take script from the program): every read is bounded.
  JsonObject json;
  json.SetMemberJson("listTargetText", "{toString:function(){while(1){}}}");
  json.GetHost()->Eval(TextConcat("Object.defineProperty(", json.variableName(),
                                  ", 'x', {get: function(){while(1){}}})")
                           .view());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(json.GetMemberText("listTargetText"), Text());
  EXPECT_EQ(json.GetMemberText("x"), Text());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace cb
