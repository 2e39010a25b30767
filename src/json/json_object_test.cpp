/*
 * Tests for JsonObject that drive a real script engine through the public calls, and that also
 * query the engine directly through GetHost to see what a script left behind. Two table-driven
 * suites, EditCases and ReadCases, start each case from a document read by Parse. The starting
 * documents include an undefined one and a null one, and each case compares the document's JSON
 * text afterwards. Read cases also check that the document did not change. Some tests flip
 * ScriptHost's static test switches (failed creation, timeout), and each test sets its switch back
 * before it ends so later tests do not inherit it.
 */
#include "json/json_object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/concat.h"
#include "platform/script/script_host.h"
#include "text/local.h"
#include "text/number_text.h"

namespace cb {
namespace {

using namespace std::chrono_literals;
using platform::ScriptHost;

// The engine is made at first use, so GetHost alone must bring it into being. Its empty document
// counts zero members and types as Object.
TEST(JsonObject, AFreshObjectHoldsAnEmptyDocument) {
  JsonObject json;
  ASSERT_TRUE(json.GetHost());
  EXPECT_EQ(json.variableName(), Text("da"));
  EXPECT_EQ(json.ToText(), Text("{}"));
  EXPECT_EQ(json.MemberCount(), 0);
  EXPECT_EQ(json.MemberType(), JsonType::Object);
}

// The typical reply shape: an array member is counted, indexed as "name[i]" and typed element by
// element.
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

// A key beginning with "[" is joined to the variable name without a dot. This works for
// GetMemberText and MemberCount. MemberType builds the dot form, so the same key fails to compile
// there.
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
  // A null element reads as empty text, the same as a missing one.
  EXPECT_EQ(json.GetMemberText("[3]"), Text());
  // With asJson the number comes back as the engine's JSON text, not in the "%.13g" form.
  EXPECT_EQ(json.GetMemberText("[1]", true), Text("2.5"));
  EXPECT_EQ(json.MemberCount("[2]"), 1);  // the one character of "s"
}

// With plain keys, numbers pass through "%.13g", and the expected texts fix the exponent at three
// digits. For example, 12345678901234567 keeps 13 significant digits as 1.234567890123e+016. The
// value 0.00001 has exponent -5, which is below -4, so the e form is used: 1e-005.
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
  // "missing" is undefined, so going one step below it throws. The engine call is refused, so the
  // number is 0 and the type (248) is Other. A plain missing member (247) is Null.
  EXPECT_EQ(json.GetMemberNumber("missing.deeper"), 0.0);
  EXPECT_EQ(json.MemberType("yes"), JsonType::Boolean);
  EXPECT_EQ(json.MemberType("nil"), JsonType::Null);
  EXPECT_EQ(json.MemberType("missing"), JsonType::Null);
  EXPECT_EQ(json.MemberType("missing.deeper"), JsonType::Other);
}

// The empty key gives empty text in both forms. The counts at 256 and 257 are also distinct: -2
// for a missing member, and 0 when the path itself fails to evaluate.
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

// Parse is true only when the result is neither null nor undefined. Empty or blank text leaves the
// document undefined, so ToText is empty. Other non-JSON text gives null, so ToText is "null". The
// text "null" parses but still returns false, and a bare number such as 2.5 succeeds.
TEST(JsonObject, ParseFailuresLeaveNullOrUndefined) {
  JsonObject json;
  EXPECT_FALSE(json.Parse(""));
  EXPECT_EQ(json.ToText(), Text());  // undefined: no JSON text at all
  // On an undefined document a member path cannot be evaluated, so the count is 0, not -2.
  EXPECT_EQ(json.MemberCount("listTargetText"), 0);
  EXPECT_FALSE(json.Parse(" \r\n\t"));
  EXPECT_EQ(json.ToText(), Text());
  EXPECT_FALSE(json.Parse("not json"));
  EXPECT_EQ(json.ToText(), Text("null"));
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
  // Each text is either script dressed as JSON, JSON stretched with script syntax (unquoted key,
  // single quotes, trailing comma), or script that would loop, grow memory or recurse forever.
  // Every one would set y first if it ran.
  const std::vector<std::string> scripts = {
      "(y=1, {\"a\":1})",
      "{\"a\":1};y=1",
      "{\"a\":(y=1)}",
      "{a:1}",                      // script object, not JSON
      "{\"a\":'single'}",
      "[1,2,]",
      "{\"listTargetText\":[(function(){y=1;return 'x'})()]}",
      "(function(){y=1;while(1){}})()",
      "(function(){y=1;var a=[];while(1){a.push('m'.repeat(100000)+a.length)}})()",
      "(function f(){y=1;return f()})()",
      "(function(){try{y=1;while(1){}}finally{while(1){}}})()",
  };
  for (const std::string& text : scripts) {
    // A new object per text, so a y set while reading one text could not hide or show up in
    // another.
    JsonObject json;
    EXPECT_FALSE(json.Parse(Text(text))) << text;
    EXPECT_EQ(json.ToText(), Text("null")) << text;
    // The engine is asked directly: a y defined in the engine would mean the text ran as script.
    EXPECT_FALSE(json.GetHost()->EvalTruth("typeof y != 'undefined'")) << text;
  }
  JsonObject json;
  // A string whose content would be script is only a string.
  ASSERT_TRUE(json.Parse(R"("y=1")"));
  EXPECT_EQ(json.GetMemberText("[0]"), Text("y"));
  ASSERT_TRUE(json.Parse(R"({"listTargetText":["while(1){}","y=1"]})"));
  EXPECT_EQ(json.GetMemberText("listTargetText[0]"), Text("while(1){}"));
  EXPECT_EQ(json.GetMemberText("listTargetText[1]"), Text("y=1"));
  // String values holding script are only read, never run, so y is still undefined.
  EXPECT_FALSE(json.GetHost()->EvalTruth("typeof y != 'undefined'"));
  // The carrier of the text is gone once it is read.
  EXPECT_FALSE(json.GetHost()->EvalTruth("typeof cb__parseInput != 'undefined'"));
}

TEST(JsonObject, ASecondParseForgetsTheFirst) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"a":1})"));
  json.SetMemberNumber("b", 2);
  // x is a global of the first engine only; the Parse on 332 replaces that engine, so 336 finds no
  // x.
  json.GetHost()->Eval("var x=5");
  ASSERT_TRUE(json.Parse(R"({"c":3})"));
  EXPECT_EQ(json.GetMemberText("c"), Text("3"));
  ASSERT_TRUE(json.Parse(R"({"d":4})"));
  EXPECT_EQ(json.ToText(), Text(R"({"d":4})"));
  EXPECT_FALSE(json.GetHost()->EvalTruth("typeof x != 'undefined'"));
}

TEST(JsonObject, AParseStartsAFreshEngine) {
  JsonObject json;
  // The old engine is kept alive by this reference. After the Parse it still holds the "{}" the
  // constructor set, which shows that Parse built a new engine rather than reusing this one.
  auto host = json.GetHost();
  EXPECT_TRUE(json.Parse(R"({"a":1})"));
  EXPECT_NE(json.GetHost(), host);
  EXPECT_EQ(host->EvalText("JSON.stringify(da)"), "{}");
}

TEST(JsonObject, AnEngineMadeAheadOnAnotherThreadParsesLikeAFreshOne) {
  JsonEngine engine;
  // The engine is made on another thread and moved in. The join orders that work before the Parse
  // that uses it.
  std::thread maker([&engine] { engine = JsonEngine::Make(); });
  maker.join();
  JsonObject json;
  // This edit lands on the object's current engine, which the Parse must throw away with its
  // document.
  json.SetMemberNumber("old", 1);
  ASSERT_TRUE(json.Parse(R"({"t":["x",2]})", std::move(engine)));
  EXPECT_EQ(json.ToText(), Text(R"({"t":["x",2]})"));
  EXPECT_EQ(json.ItemTexts("t"), (TextList{Text("x"), Text("2")}));
  EXPECT_EQ(json.MemberCount(), 1);  // the stored script's helpers are there
  // Without an engine made ahead, the Parse makes its own.
  EXPECT_TRUE(json.Parse(R"([1])", JsonEngine()));
  EXPECT_EQ(json.ToText(), Text("[1]"));
  // A destroyed object takes no engine.
  json.Destroy();
  // After Destroy the object has no engine to replace, so even a ready engine is refused and the
  // object stays empty.
  EXPECT_FALSE(json.Parse(R"([1])", JsonEngine::Make()));
  EXPECT_FALSE(json.GetHost());
}

TEST(JsonObject, AnEngineGivenBackParsesLikeAFreshOne) {
  JsonObject first;
  ASSERT_TRUE(first.Parse(R"({"t":["x"],"u":{"v":1}})", JsonEngine::Make()));
  // TakeEngine empties the document and leaves the giver as if destroyed, so its ToText is empty.
  JsonEngine given = first.TakeEngine();
  ASSERT_FALSE(given.empty());
  EXPECT_FALSE(first.GetHost()) << "the object gives its engine up";
  EXPECT_EQ(first.ToText(), Text());

  JsonObject second;
  ASSERT_TRUE(second.Parse(R"({"w":2})", std::move(given)));
  EXPECT_EQ(second.ToText(), Text(R"({"w":2})"));
  // The same engine now holds only the second document: nothing of "t" survives the hand-over.
  EXPECT_EQ(second.ItemTexts("t"), TextList()) << "nothing of the first document";
  EXPECT_EQ(second.MemberCount(), 1);
  // Given back after a reply that did not parse, it still reads the next.
  JsonObject third;
  // This Parse fails and leaves null, yet the engine taken back from it still reads the next text.
  EXPECT_FALSE(third.Parse(Text("not json"), second.TakeEngine()));
  JsonObject fourth;
  ASSERT_TRUE(fourth.Parse(R"([1,2])", third.TakeEngine()));
  EXPECT_EQ(fourth.ToText(), Text("[1,2]"));

  // No engine to give while a copy shares it, nor from a destroyed object.
  JsonObject shared;
  ASSERT_TRUE(shared.Parse(R"({"a":1})"));
  JsonObject copy = shared.Copy();
  // A Copy holds a second reference, so TakeEngine refuses to give the engine away and the copy
  // keeps its document.
  EXPECT_TRUE(shared.TakeEngine().empty());
  EXPECT_EQ(copy.ToText(), Text(R"({"a":1})")) << "the copy keeps its document";
  copy.Destroy();
  EXPECT_TRUE(copy.TakeEngine().empty());
}

// Copies share one engine and document, so edits show up both ways. Destroy drops only one
// reference. A Parse moves that one object to a fresh engine and leaves the other copies on the
// old one.
TEST(JsonObject, ACopySeesTheOthersEditsUntilItParses) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"a":1})"));
  JsonObject copy = json.Copy();
  copy.SetMemberNumber("b", 2);
  EXPECT_EQ(json.ToText(), Text(R"({"a":1,"b":2})"));
  json.SetMemberNumber("c", 3);
  EXPECT_EQ(copy.ToText(), Text(R"({"a":1,"b":2,"c":3})"));
  json.Destroy();
  EXPECT_FALSE(json.GetHost());
  EXPECT_EQ(json.ToText(), Text());
  EXPECT_EQ(copy.ToText(), Text(R"({"a":1,"b":2,"c":3})"));
  // A copy that parses leaves the shared engine behind.
  JsonObject third = copy.Copy();
  ASSERT_TRUE(copy.Parse(R"({"d":4})"));
  EXPECT_EQ(third.ToText(), Text(R"({"a":1,"b":2,"c":3})"));
  // Objects built by construction never see each other's document.
  JsonObject other;
  EXPECT_EQ(other.ToText(), Text("{}"));
}

TEST(JsonObject, QuotedValuesAreNotEscaped) {
  JsonObject json;
  json.SetMember("s", "plain");
  EXPECT_EQ(json.GetMemberText("s"), Text("plain"));
  // The single quote inside "it's" closes the quoted value early. The script does not compile, the
  // call is refused, and the old value stays.
  json.SetMember("s", "it's");  // the statement fails; nothing changes
  EXPECT_EQ(json.GetMemberText("s"), Text("plain"));
  // With asJson the value is run as script, so "[1,2]" becomes a real array.
  json.SetMember("o", "[1,2]", true);
  EXPECT_EQ(json.MemberType("o"), JsonType::Array);
  json.SetMember("e", "", true);
  EXPECT_EQ(json.GetMemberJson("e"), Text("{}"));
}

// The documents the tables start from, as the text Parse reads: "" leaves
// the document undefined, text that is not JSON leaves it null.
constexpr char kUndefined[] = "";
// Any text that is not JSON would do here; Parse turns it into null.
constexpr char kNull[] = "not json";

// One operation on a document: the document's JSON text afterwards.
struct EditCase {
  // Used both in failure messages and, through CaseName, as the gtest name.
  const char* name;
  const char* start;
  std::function<void(JsonObject&)> edit;
  // The expected ToText afterwards; empty text means the document is still undefined.
  const char* after;
};

// A function-local static builds the table once. The same vector then serves INSTANTIATE (for the
// size and names) and every test run.
const std::vector<EditCase>& EditCases() {
  // A path that cannot be evaluated leaves the document unchanged: below a missing member, or on
  // an undefined or null document. AppendToArray first turns a non-array member into an empty
  // array. With an empty key it rebuilds the document, and so do ResetAs, SetRoot and
  // ClearDocument. For SetMemberNumber, 1e13 is written as "%.13g", which gives 1e+013; the engine
  // reads that back as a number and serialises it as 10000000000000. ResetAs 3 matches no type and
  // does nothing.
  static const std::vector<EditCase> cases = {
      {"RemoveItemAtPath", R"({"list":[1,2,3,4]})", [](JsonObject& j) { j.RemoveItemAtPath("list[1]"); },
       R"({"list":[1,3,4]})"},
      {"RemoveItemAtPath of a missing member", R"({"a":[1]})",
       [](JsonObject& j) { j.RemoveItemAtPath("missing[0]"); }, R"({"a":[1]})"},
      {"RemoveItemAtPath below a missing member", R"({"a":[1]})",
       [](JsonObject& j) { j.RemoveItemAtPath("b.c[0]"); }, R"({"a":[1]})"},
      {"RemoveItemAtPath past the end", R"({"a":[1]})", [](JsonObject& j) { j.RemoveItemAtPath("a[5]"); },
       R"({"a":[1]})"},
      {"AppendToArray on a string member", R"({"s":"text"})", [](JsonObject& j) { j.AppendToArray("x", "s"); },
       R"({"s":["x"]})"},
      {"AppendToArray on a missing member", R"({"a":[1]})",
       [](JsonObject& j) { j.AppendToArray("x", "m"); }, R"({"a":[1],"m":["x"]})"},
      {"AppendToArray raw runs the value", R"({"s":["x"]})",
       [](JsonObject& j) { j.AppendToArray("{k:[5]}", "s", true); }, R"({"s":["x",{"k":[5]}]})"},
      {"AppendToArray below a missing member", R"({"a":[1]})",
       [](JsonObject& j) { j.AppendToArray("x", "b.c"); }, R"({"a":[1]})"},
      {"DeleteMember", R"({"s":1,"n":2})", [](JsonObject& j) { j.DeleteMember("s"); }, R"({"n":2})"},
      {"DeleteMember of a missing member", R"({"a":[1]})", [](JsonObject& j) { j.DeleteMember("m"); },
       R"({"a":[1]})"},
      {"SetMember below a missing member", R"({"a":[1]})", [](JsonObject& j) { j.SetMember("b.c", "x"); },
       R"({"a":[1]})"},
      {"SetMemberNumber", "{}", [](JsonObject& j) { j.SetMemberNumber("n", 1e13); },
       R"({"n":10000000000000})"},
      {"SetItem", R"(["a","b"])", [](JsonObject& j) { j.SetItem(0, "z"); }, R"(["z","b"])"},
      {"RemoveItem", R"(["a","b"])", [](JsonObject& j) { j.RemoveItem(1); }, R"(["a"])"},
      {"ResetAs 5", R"({"a":1})", [](JsonObject& j) { j.ResetAs(5); }, "[]"},
      {"ResetAs 3 is no type", "[1]", [](JsonObject& j) { j.ResetAs(3); }, "[1]"},
      {"ResetAs 0", "[1]", [](JsonObject& j) { j.ResetAs(0); }, "{}"},
      {"SetRoot raw", "{}", [](JsonObject& j) { j.SetRoot("7", true); }, "7"},
      {"SetRoot quoted", "{}", [](JsonObject& j) { j.SetRoot("7"); }, R"("7")"},
      {"ClearDocument", "[1]", [](JsonObject& j) { j.ClearDocument(); }, "{}"},

      // On an undefined document only the whole-document writes take.
      {"undefined: SetMember", kUndefined, [](JsonObject& j) { j.SetMember("a", "x"); }, ""},
      {"undefined: SetMemberJson", kUndefined, [](JsonObject& j) { j.SetMemberJson("a", "[1]"); }, ""},
      {"undefined: SetMemberNumber", kUndefined, [](JsonObject& j) { j.SetMemberNumber("a", 1); }, ""},
      {"undefined: AppendToArray to a member", kUndefined, [](JsonObject& j) { j.AppendToArray("x", "a"); },
       ""},
      {"undefined: AppendToArray to the document", kUndefined, [](JsonObject& j) { j.AppendToArray("x"); },
       R"(["x"])"},
      {"undefined: SetItem", kUndefined, [](JsonObject& j) { j.SetItem(0, "x"); }, ""},
      {"undefined: RemoveItem", kUndefined, [](JsonObject& j) { j.RemoveItem(0); }, ""},
      {"undefined: RemoveItemAtPath", kUndefined, [](JsonObject& j) { j.RemoveItemAtPath("a[0]"); }, ""},
      {"undefined: DeleteMember", kUndefined, [](JsonObject& j) { j.DeleteMember("a"); }, ""},
      {"undefined: ResetAs 5", kUndefined, [](JsonObject& j) { j.ResetAs(5); }, "[]"},
      {"undefined: SetRoot", kUndefined, [](JsonObject& j) { j.SetRoot("x"); }, R"("x")"},
      {"undefined: ClearDocument", kUndefined, [](JsonObject& j) { j.ClearDocument(); }, "{}"},

      // The same on a null document.
      {"null: SetMember", kNull, [](JsonObject& j) { j.SetMember("a", "x"); }, "null"},
      {"null: AppendToArray to a member", kNull, [](JsonObject& j) { j.AppendToArray("x", "a"); }, "null"},
      {"null: AppendToArray to the document", kNull, [](JsonObject& j) { j.AppendToArray("x"); },
       R"(["x"])"},
      {"null: SetItem", kNull, [](JsonObject& j) { j.SetItem(0, "x"); }, "null"},
      {"null: RemoveItemAtPath", kNull, [](JsonObject& j) { j.RemoveItemAtPath("a[0]"); }, "null"},
      {"null: DeleteMember", kNull, [](JsonObject& j) { j.DeleteMember("a"); }, "null"},
      {"null: ResetAs 0", kNull, [](JsonObject& j) { j.ResetAs(0); }, "{}"},
  };
  return cases;
}

// The parameter is an index into EditCases; each test looks its case up again.
class EditTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EditTest, LeavesTheDocument) {
  const EditCase& c = EditCases()[GetParam()];
  JsonObject json;
  // The result is ignored because the undefined and null starts fail to parse on purpose.
  json.Parse(Text(std::string_view(c.start)));
  c.edit(json);
  EXPECT_EQ(json.ToText(), Text(std::string_view(c.after))) << c.name;
}

// A case's name as a test name: letters and digits, the rest as "_".
std::string CaseName(const char* name) {
  // gtest names may hold only letters, digits and underscores. So, for example, "undefined:
  // SetMember" becomes "undefined__SetMember" and "ResetAs 5" becomes "ResetAs_5".
  std::string out;
  for (const char* c = name; *c != '\0'; ++c) {
    const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    out += plain ? *c : '_';
  }
  return out;
}

// The names made from the cases must stay unique after CaseName, as gtest requires.
INSTANTIATE_TEST_SUITE_P(JsonObject, EditTest, ::testing::Range<std::size_t>(0, EditCases().size()),
                         [](const auto& param) { return CaseName(EditCases()[param.param].name); });

// One reading operation on a document: its result as text, and the
// document is left as it was.
struct ReadCase {
  const char* name;
  const char* start;
  std::function<Text(JsonObject&)> read;
  // Compared as text, so numbers, counts and types are all turned into text first.
  Text result;
};

// The expected "1e+013" for 1e13 below is this helper's form of the number.
Text Number(double value) { return DoubleToText(value); }
// The enum's code as text: "0" for Null, "-1" for Other.
Text Type(JsonType type) { return IntegerToText(static_cast<int>(type)); }

const std::vector<ReadCase>& ReadCases() {
  // GetItemText gives a number in the engine's own form ("5"), while GetMemberNumber's result is
  // written by DoubleToText. GetItemObject of a string element holds that string, so its JSON text
  // is "\"x\"". Missing members, missing elements and unevaluable paths give objects whose ToText
  // is empty. On undefined and null documents, counting the document itself gives -2, but counting
  // a member below it gives 0.
  static const std::vector<ReadCase> cases = {
      {"GetItemText", R"({"s":["x",5]})", [](JsonObject& j) { return j.GetItemText(1, "s"); }, "5"},
      {"GetItemText as JSON", R"({"s":["x",5]})", [](JsonObject& j) { return j.GetItemText(0, "s", true); },
       R"("x")"},
      {"GetItemObject", R"({"s":["x",{"k":[1]}]})",
       [](JsonObject& j) { return j.GetItemObject(1, "s").ToText(); }, R"({"k":[1]})"},
      {"GetItemObject of a string element", R"({"s":["x"]})",
       [](JsonObject& j) { return j.GetItemObject(0, "s").ToText(); }, R"("x")"},
      {"GetMemberObject", R"({"list":[1,3,4]})",
       [](JsonObject& j) { return IntegerToText(j.GetMemberObject("list").MemberCount()); }, "3"},
      {"GetMemberNumber", R"({"n":1e13})", [](JsonObject& j) { return Number(j.GetMemberNumber("n")); },
       "1e+013"},
      {"ListMemberNames", R"({"list":[1],"n":2})",
       [](JsonObject& j) {
         // The list starts with "old", so the expected "list" at index 0 shows the names replace
         // the contents rather than being appended.
         TextList names{Text("old")};
         const int count = j.ListMemberNames(names);
         return TextConcat(IntegerToText(count), ":", names.items().at(0), ",", names.items().at(1));
       },
       "2:list,n"},

      {"missing member: MemberCount", R"({"a":[1]})", [](JsonObject& j) { return IntegerToText(j.MemberCount("m")); },
       "-2"},
      {"below a missing member: MemberCount", R"({"a":[1]})",
       [](JsonObject& j) { return IntegerToText(j.MemberCount("m.b")); }, "0"},
      {"missing member: MemberType", R"({"a":[1]})", [](JsonObject& j) { return Type(j.MemberType("m")); },
       "0"},
      {"missing member: GetMemberText", R"({"a":[1]})", [](JsonObject& j) { return j.GetMemberText("m"); },
       ""},
      {"missing member: GetMemberObject", R"({"a":[1]})",
       [](JsonObject& j) { return j.GetMemberObject("m").ToText(); }, ""},
      {"missing element: GetItemObject", R"({"a":[1]})",
       [](JsonObject& j) { return j.GetItemObject(3, "a").ToText(); }, ""},

      {"undefined: MemberCount", kUndefined, [](JsonObject& j) { return IntegerToText(j.MemberCount()); },
       "-2"},
      {"undefined: MemberCount of a member", kUndefined,
       [](JsonObject& j) { return IntegerToText(j.MemberCount("a")); }, "0"},
      {"undefined: MemberType", kUndefined, [](JsonObject& j) { return Type(j.MemberType()); }, "0"},
      {"undefined: MemberType of a member", kUndefined, [](JsonObject& j) { return Type(j.MemberType("a")); },
       "-1"},
      {"undefined: GetMemberText", kUndefined, [](JsonObject& j) { return j.GetMemberText("a"); }, ""},
      {"undefined: GetMemberJson", kUndefined, [](JsonObject& j) { return j.GetMemberJson("a"); }, ""},
      {"undefined: GetMemberNumber", kUndefined, [](JsonObject& j) { return Number(j.GetMemberNumber("a")); },
       "0"},
      {"undefined: HasMember", kUndefined, [](JsonObject& j) { return Text(j.HasMember("a") ? "1" : "0"); },
       "0"},
      {"undefined: GetItemText", kUndefined, [](JsonObject& j) { return j.GetItemText(0); }, ""},
      {"undefined: GetMemberObject", kUndefined, [](JsonObject& j) { return j.GetMemberObject("a").ToText(); },
       ""},
      {"undefined: GetItemObject", kUndefined, [](JsonObject& j) { return j.GetItemObject(0).ToText(); }, ""},
      {"undefined: ListMemberNames", kUndefined,
       [](JsonObject& j) {
         TextList names{Text("old")};
         const int count = j.ListMemberNames(names);
         // On an undefined document the count is 0 and "old" is dropped too, so the size is 0.
         return TextConcat(IntegerToText(count), ":", IntegerToText(static_cast<int>(names.size())));
       },
       "0:0"},

      {"null: MemberCount", kNull, [](JsonObject& j) { return IntegerToText(j.MemberCount()); }, "-2"},
      {"null: MemberCount of a member", kNull, [](JsonObject& j) { return IntegerToText(j.MemberCount("a")); },
       "0"},
      {"null: MemberType", kNull, [](JsonObject& j) { return Type(j.MemberType()); }, "0"},
      {"null: MemberType of a member", kNull, [](JsonObject& j) { return Type(j.MemberType("a")); }, "-1"},
      {"null: GetMemberText", kNull, [](JsonObject& j) { return j.GetMemberText("a"); }, ""},
      {"null: HasMember", kNull, [](JsonObject& j) { return Text(j.HasMember("a") ? "1" : "0"); }, "0"},
      {"null: GetMemberObject", kNull, [](JsonObject& j) { return j.GetMemberObject("a").ToText(); }, ""},
  };
  return cases;
}

// Indexed the same way as EditTest, over ReadCases.
class ReadTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ReadTest, GivesTheResultAndLeavesTheDocument) {
  const ReadCase& c = ReadCases()[GetParam()];
  JsonObject json;
  json.Parse(Text(std::string_view(c.start)));
  // Taken after the Parse, so a read that changes the document fails the second check.
  const Text before = json.ToText();
  EXPECT_EQ(c.read(json), c.result) << c.name;
  EXPECT_EQ(json.ToText(), before) << c.name;
}

INSTANTIATE_TEST_SUITE_P(JsonObject, ReadTest, ::testing::Range<std::size_t>(0, ReadCases().size()),
                         [](const auto& param) { return CaseName(ReadCases()[param.param].name); });

TEST(JsonObject, ListMemberNamesLeavesNoListBehind) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"a":1})"));
  TextList names;
  EXPECT_EQ(json.ListMemberNames(names), 1);
  // After the call, no global ary that is not null remains in the engine.
  EXPECT_FALSE(json.GetHost()->EvalTruth("ary != null"));
}

// ItemTexts reads in one call what GetMemberText gives element by element.
TEST(JsonObject, ItemTextsAgreeWithGetMemberText) {
  // The documents cover strings, an empty array, numbers in edge forms, mixed values, control
  // characters and surrogates. They also cover values that are not arrays (a string, an object, a
  // number, null, a missing member) and an array document. The two readings must agree on all of
  // them.
  const std::vector<std::string> documents = {
      R"({"t":["p","q"]})",
      R"({"t":[]})",
      R"({"t":[2.5,100,0.3333333333333333,-0,1e21,5e-7,123456789012345678,-1.5e-300]})",
      R"({"t":[null,true,false,[1,[2,"x"]],{"k":1},{"toString":1},"","a\r\nb"]})",
      R"({"t":["\u0001x\u0002y\u0002a\u0001","cut\u0000here","\ud800","\u51bb\u7ed3","\ud83d\ude00"]})",
      R"({"t":"abc"})",
      R"({"t":{"a":"x","b":"y"}})",
      R"({"t":7})",
      R"({"t":null})",
      R"({"other":1})",
      R"([1,2])",
  };
  for (const std::string& document : documents) {
    JsonObject json;
    json.Parse(Text(document));
    TextList expected;
    // A count of -2 or 0 adds nothing, so ItemTexts must also give an empty list there. A string
    // counts its characters, so "abc" expects "a", "b" and "c".
    const int count = json.MemberCount("t");
    for (int i = 0; i < count; ++i) {
      expected.items().push_back(json.GetMemberText(TextConcat("t[", IntegerToText(i), "]")));
    }
    EXPECT_EQ(json.ItemTexts("t"), expected) << document;
  }
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"t":[-0,1e21,"\u0001"]})"));
  // Fixed values that do not depend on the loop: "%.13g" keeps the sign of -0, writes 1e21 as
  // 1e+021, and passes the control character through unchanged.
  EXPECT_EQ(json.ItemTexts("t"), (TextList{Text("-0"), Text("1e+021"), Text("\x01")}));
}

TEST(JsonObject, TheStoredScriptAddsEnumerableHelpers) {
  JsonObject json;
  auto host = json.GetHost();
  // for-in over an empty literal lists the two helpers the stored script adds, so every object
  // carries them as enumerable members.
  EXPECT_EQ(host->EvalText("var n=''; for (var k in {}) n=n+k+','; n"),
            "toJSONString,parseJSON,");
  EXPECT_EQ(host->EvalText("({a:[1]}).toJSONString()"), R"({"a":[1]})");
  EXPECT_EQ(host->EvalNumber("'{\"b\":3}'.parseJSON().b"), 3.0);
  EXPECT_EQ(host->EvalText("typeof Date.prototype.toJSON"), "function");
  // The epoch instant serialises in the ISO form through Date's toJSON.
  EXPECT_EQ(host->EvalText("JSON.stringify(new Date(0))"), "\"1970-01-01T00:00:00.000Z\"");
}

TEST(JsonObject, WithoutAnEngineEverythingYieldsNothing) {
  // While this switch is on, making an engine fails, so the lazily made engine never appears.
  ScriptHost::FailCreationForTesting(true);
  JsonObject json;
  EXPECT_FALSE(json.GetHost());
  ScriptHost::FailCreationForTesting(false);
  EXPECT_FALSE(json.Parse(R"({"a":1})"));  // no new attempt
  EXPECT_FALSE(json.GetHost());
  // With no engine, every read is refused: the count is 0, and MemberType gives Other, not Null.
  EXPECT_EQ(json.MemberCount(), 0);
  EXPECT_EQ(json.GetMemberText("a"), Text());
  EXPECT_EQ(json.MemberType("a"), JsonType::Other);
  EXPECT_FALSE(json.HasMember("a"));
  // Even without an engine the list is emptied, so the stale entry does not survive.
  TextList names{Text("old")};
  EXPECT_EQ(json.ListMemberNames(names), 0);
  EXPECT_TRUE(names.empty());
  json.SetMember("a", "b");
  EXPECT_EQ(json.ToText(), Text());
}

// Reads whose cost a hostile text could drive up are bounded, and the object
// parses the next text.
class HostileParse : public ::testing::Test {
 protected:
  // Every engine call in these tests is cut off after 300ms, and 0ms is set back in TearDown.
  void SetUp() override { ScriptHost::SetTimeoutForTesting(300ms); }
  void TearDown() override { ScriptHost::SetTimeoutForTesting(0ms); }
};

// 100000 levels of nesting in each bracket form must fail within 5s. Then the same object reads a
// normal reply again.
TEST_F(HostileParse, DeepNestingIsRefusedInTimeAndTheObjectStaysUsable) {
  const std::vector<std::string> inputs = {
      std::string(100000, '[') + std::string(100000, ']'),
      std::string(100000, '{') + std::string(100000, '}'),
  };
  JsonObject json;
  for (const auto& input : inputs) {
    auto start = std::chrono::steady_clock::now();
    // Only the first 50 characters go into a failure message.
    EXPECT_FALSE(json.Parse(Text(input))) << input.substr(0, 50);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << input.substr(0, 50);
    EXPECT_EQ(json.MemberCount("listTargetText"), 0);
    EXPECT_TRUE(json.Parse(R"({"listTargetText":["ok"]})"));
    EXPECT_EQ(json.GetMemberText("listTargetText[0]"), Text("ok"));
  }
}

// A document whose reads run script that loops forever. Each read must be cut off by the timeout
// and yield empty text, all within 10s.
TEST_F(HostileParse, ADocumentThatFightsItsReaders) {
  // A document whose members run script when read (made through the
  // setters, which take script from the program): every read is bounded.
  JsonObject json;
  // Raw JSON here is run as script, so a function-valued toString can be set; that would be
  // impossible through Parse.
  json.SetMemberJson("listTargetText", "{toString:function(){while(1){}}}");
  // A getter on the document variable itself, so even reading "x" runs the loop.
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
