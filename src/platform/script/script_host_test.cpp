#include "platform/script/script_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace cb::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::shared_ptr<ScriptHost> NewHost() {
  auto host = ScriptHost::Create();
  EXPECT_TRUE(host);
  if (host) {
    EXPECT_TRUE(host->SetLanguage("JavaScript"));
  }
  return host;
}

TEST(ScriptHost, ReadsResultsInEachForm) {
  auto host = NewHost();
  ASSERT_TRUE(host->AddCode("function twice(x){return 2*x}"));
  EXPECT_EQ(host->EvalNumber("twice(21)"), 42.0);
  EXPECT_EQ(host->EvalNumber("true"), 1.0);
  EXPECT_EQ(host->EvalNumber("' 12 '"), 12.0);
  EXPECT_EQ(host->EvalNumber("'abc'"), 0.0);
  EXPECT_EQ(host->EvalNumber("null"), 0.0);
  EXPECT_EQ(host->EvalText("'a'+'b'"), "ab");
  EXPECT_EQ(host->EvalText("1/3"), "0.3333333333333333");
  EXPECT_EQ(host->EvalText("true"), "true");
  EXPECT_EQ(host->EvalText("[1,2,'x']"), "1,2,x");
  EXPECT_EQ(host->EvalText("({})"), "[object Object]");
  EXPECT_EQ(host->EvalText("null"), "");
  EXPECT_EQ(host->EvalText("undefined"), "");
  EXPECT_TRUE(host->EvalTruth("1 == 1"));
  EXPECT_FALSE(host->EvalTruth("null"));
  EXPECT_EQ(host->EvalValue("2.5"), ScriptValue(2.5));
  EXPECT_EQ(host->EvalValue("false"), ScriptValue(false));
  EXPECT_EQ(host->EvalValue("'t'"), ScriptValue(std::string("t")));
  EXPECT_EQ(host->EvalValue("null"), ScriptValue());
}

TEST(ScriptHost, EvalOfStatementsGivesTheLastValueAndVarMakesAGlobal) {
  auto host = NewHost();
  EXPECT_EQ(host->EvalText("var s=''; for (var k in {a:1,b:2}) {s=s+k+',';}"), "a,b,");
  EXPECT_EQ(host->EvalNumber("var g=7"), 0.0);
  EXPECT_EQ(host->EvalNumber("g"), 7.0);
  ASSERT_TRUE(host->AddCode("var h=g+1"));
  EXPECT_EQ(host->EvalNumber("h"), 8.0);
}

TEST(ScriptHost, RefusedCallsYieldNothingAndLeaveTheEngineUsable) {
  auto host = NewHost();
  EXPECT_FALSE(host->AddCode("var = ;"));
  EXPECT_FALSE(host->AddCode("throw new Error('x')"));
  EXPECT_EQ(host->EvalNumber("missing.member"), 0.0);
  EXPECT_EQ(host->EvalText("missing.member"), "");
  EXPECT_FALSE(host->EvalTruth("missing.member"));
  EXPECT_EQ(host->EvalText("({toString:function(){throw 1}})"), "");
  EXPECT_EQ(host->EvalText("Symbol('s')"), "");
  EXPECT_EQ(host->EvalNumber("1+1"), 2.0);
}

TEST(ScriptHost, AKeptProgramRunsTheSameInLaterEngines) {
  const std::string program =
      "function kept(x){return x*2} var keptValue=kept(21); "
      "var keptClosure=(function(){'use strict'; var n=1; return function(){return n++}}())";
  for (int round = 0; round < 3; ++round) {
    auto host = NewHost();
    ASSERT_TRUE(host->AddCode(program, true)) << round;
    EXPECT_EQ(host->EvalNumber("keptValue"), 42.0);
    EXPECT_EQ(host->EvalNumber("kept(4)"), 8.0);
    EXPECT_EQ(host->EvalNumber("keptClosure()+keptClosure()"), 3.0);
    EXPECT_FALSE(host->AddCode("throw new Error('kept')", true));
  }
}

// Short scripts are kept compiled inside the engine; running one again must
// behave as compiling it afresh would, whatever ran in between.
TEST(ScriptHost, ARepeatedScriptRunsAsIfCompiledAfresh) {
  auto host = NewHost();
  // Each run sees the state the runs before it left.
  ASSERT_TRUE(host->Eval("var n=0"));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(host->EvalNumber("n=n+1"), i);
  for (int i = 1; i <= 2; ++i) {
    ASSERT_TRUE(host->AddCode("var m=(typeof m=='number'?m:0)+10"));
    EXPECT_EQ(host->EvalNumber("m"), 10.0 * i);
  }
  // Eval and program of one text stay apart: a global declared by eval
  // code can be deleted, one declared by a program cannot.
  ASSERT_TRUE(host->Eval("var byEval=1"));
  EXPECT_TRUE(host->EvalTruth("delete byEval"));
  ASSERT_TRUE(host->AddCode("var byEval=1"));
  EXPECT_FALSE(host->EvalTruth("delete byEval"));
  // Eval code runs with the global object as this, again and again.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(host->EvalTruth("this===(function(){return this}())"));
  // Strict code stays strict; a script that did not compile is refused
  // every time and keeps nothing that a good one would then run.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(host->Eval("'use strict'; undeclaredName=1"));
    EXPECT_FALSE(host->Eval("var = ;"));
    EXPECT_FALSE(host->EvalTruth("typeof undeclaredName!='undefined'"));
  }
  // Far more distinct scripts than are kept, each run twice, and the first
  // ones again after the rest pushed them out; long ones too.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 100; ++i) {
      const std::string code = "var k" + std::to_string(i) + "=" + std::to_string(i) + "*2; k" +
                               std::to_string(i) + "+" + std::to_string(round);
      EXPECT_EQ(host->EvalNumber(code), 2.0 * i + round) << code;
      EXPECT_EQ(host->EvalNumber(code), 2.0 * i + round) << code;
      const std::string p = std::string("p").append(std::to_string(i));
      std::string count = "var ";
      count.append(p).append("=(typeof ").append(p).append("=='number'?").append(p).append(":0)+1");
      ASSERT_TRUE(host->AddCode(count));
      EXPECT_EQ(host->EvalNumber(p), round + 1.0) << p;
    }
  }
  const std::string spaces(400, ' ');
  for (int i = 0; i < 2; ++i) EXPECT_EQ(host->EvalNumber(spaces + "n*100"), 300.0);
  // Texts beyond ASCII are kept by their 936 bytes.
  EXPECT_EQ(host->EvalText("'\xC4\xE3'+'\xBA\xC3'"), "\xC4\xE3\xBA\xC3");
  EXPECT_EQ(host->EvalText("'\xC4\xE3'+'\xBA\xC3'"), "\xC4\xE3\xBA\xC3");
  EXPECT_EQ(host->EvalText("'\xC4\xE3'+'\xBA\xC4'"), "\xC4\xE3\xBA\xC4");
}

TEST(ScriptHost, NeedsALanguageFirst) {
  auto host = ScriptHost::Create();
  ASSERT_TRUE(host);
  EXPECT_FALSE(host->AddCode("var a=1"));
  EXPECT_EQ(host->EvalNumber("1"), 0.0);
  EXPECT_FALSE(host->SetLanguage("VBScript"));
  EXPECT_EQ(host->EvalNumber("1"), 0.0);
  EXPECT_TRUE(host->SetLanguage("JavaScript"));
  EXPECT_EQ(host->EvalNumber("1"), 1.0);
}

TEST(ScriptHost, ReachesNothingButPlainScript) {
  auto host = NewHost();
  for (const char* name : {"print", "alert", "require", "Duktape", "module", "exports"}) {
    EXPECT_EQ(host->EvalText(std::string("typeof ") + name), "undefined") << name;
  }
}

TEST(ScriptHost, TextsCrossAs936) {
  auto host = NewHost();
  const std::string zhong = "\xD6\xD0";  // 中 in 936
  EXPECT_EQ(host->EvalText("'" + zhong + "'.length"), "1");
  EXPECT_EQ(host->EvalText("'\\u4e2d'"), zhong);
  EXPECT_EQ(host->EvalText("'" + zhong + "'+'x'"), zhong + "x");
  // A character outside the BMP has no 936 form: one "?" per UTF-16 unit.
  EXPECT_EQ(host->EvalText("'\\ud83d\\ude00'"), "??");
  EXPECT_EQ(host->EvalText("String.fromCharCode(0xD800)"), "?");
}

TEST(ScriptHost, AGlobalTextIsDataNeverCode) {
  auto host = NewHost();
  // 936 text with quotes, backslashes, a line break and script in it.
  const std::string text = "a'b\"c\\d\r\n\xD6\xD0');y=1;('";
  ASSERT_TRUE(host->SetGlobalText("given", text));
  EXPECT_EQ(host->EvalText("given"), text);
  EXPECT_EQ(host->EvalNumber("given.length"), 19.0);  // UTF-16 units: 中 is one
  EXPECT_FALSE(host->EvalTruth("typeof y != 'undefined'"));
  EXPECT_TRUE(host->SetGlobalText("empty", ""));
  EXPECT_EQ(host->EvalText("typeof empty"), "string");
  for (const char* name : {"", "a.b", "a b", "x=1", "a[0]"})
    EXPECT_FALSE(host->SetGlobalText(name, "v")) << name;
  EXPECT_FALSE(ScriptHost::Create()->SetGlobalText("noLanguage", "v"));
}

TEST(ScriptHost, CreationCanBeMadeToFail) {
  ScriptHost::FailCreationForTesting(true);
  EXPECT_FALSE(ScriptHost::Create());
  ScriptHost::FailCreationForTesting(false);
  EXPECT_TRUE(ScriptHost::Create());
}

class BoundedRun : public ::testing::Test {
 protected:
  void SetUp() override { ScriptHost::SetTimeoutForTesting(300ms); }
  void TearDown() override { ScriptHost::SetTimeoutForTesting(0ms); }

  // Runs `code` and expects it refused within `limit`, the host usable after.
  void ExpectStopped(const std::string& code, std::chrono::milliseconds limit) {
    auto host = NewHost();
    auto start = Clock::now();
    EXPECT_FALSE(host->AddCode(code)) << code.substr(0, 60);
    auto took = Clock::now() - start;
    EXPECT_LT(took, limit) << code.substr(0, 60);
    EXPECT_EQ(host->EvalNumber("6*7"), 42.0);
    EXPECT_EQ(host->EvalText("'still here'"), "still here");
  }
};

TEST_F(BoundedRun, AnEndlessLoopStopsAtTheDeadline) {
  auto host = NewHost();
  auto start = Clock::now();
  EXPECT_EQ(host->EvalNumber("while(true){}"), 0.0);
  auto took = Clock::now() - start;
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 3s);
  EXPECT_EQ(host->EvalNumber("1+2"), 3.0);
}

TEST_F(BoundedRun, HostileScriptsAreRefusedInTime) {
  const std::vector<std::string> scripts = {
      "while(1){}",
      "for(;;){try{while(1){}}catch(e){}finally{continue;}}",
      "var a=[];while(1){a.push(new Array(100000).join('x')+a.length)}",
      "var a=[];while(1){try{a.push(new Array(100000).join('y')+a.length)}catch(e){}}",
      "var s='x';while(1){s=s+s}",
      "new ArrayBuffer(1e9)",
      "function f(){return f()+1} f()",
      "function g(n){return [g(n+1)]} g(0)",
      "var x=" + std::string(100000, '[') + std::string(100000, ']'),
      "var o={};for(var i=0;i<100000;i++)o={a:o};JSON.stringify(o)",
      "/^(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!')",
      "[1,2,3].sort(function(){while(1){}})",
      "({toString:function(){while(1){}}})+''",
      "eval('while(1){}')",
      "for(;;){try{/^(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!')}catch(e){}}",
  };
  for (const auto& code : scripts) ExpectStopped(code, 5s);
}

TEST_F(BoundedRun, AHostileResultConversionIsBoundedToo) {
  auto host = NewHost();
  auto start = Clock::now();
  EXPECT_EQ(host->EvalText("({toString:function(){while(1){}}})"), "");
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_EQ(host->EvalText("'ok'"), "ok");
}

TEST(ScriptHostThreads, EnginesOnTwoThreadsRunSideBySide) {
  ScriptHost::SetTimeoutForTesting(300ms);
  std::vector<double> results(2, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t, &results] {
      auto host = ScriptHost::Create();
      if (!host || !host->SetLanguage("JavaScript")) return;
      // One thread hits its own deadline; the other must not notice.
      if (t == 0) host->AddCode("while(1){}");
      results[t] = host->EvalNumber("var n=0;for(var i=0;i<1000;i++)n+=i;n");
    });
  }
  for (auto& th : threads) th.join();
  ScriptHost::SetTimeoutForTesting(0ms);
  EXPECT_EQ(results[0], 499500.0);
  EXPECT_EQ(results[1], 499500.0);
}

// Memory hogs stop at the budget: with a time-out of two minutes, any
// refusal well before it comes from the budget (each takes about a second
// on an idle machine).
TEST(ScriptHostMemory, MemoryHogsAreRefusedAtTheBudget) {
  ScriptHost::SetTimeoutForTesting(120s);
  const std::vector<std::string> scripts = {
      "var s='x';while(1){s=s+s}",
      "var a=[];while(1){a.push('x'.repeat(100000).split(''))}",
      "var a=[];while(1){try{a.push('z'.repeat(100000)+a.length)}catch(e){}}",
      "var b=[];for(var i=0;i<100;i++)b.push(new Uint8Array(1<<20))",
  };
  for (const auto& code : scripts) {
    auto host = NewHost();
    auto start = Clock::now();
    EXPECT_FALSE(host->AddCode(code)) << code;
    EXPECT_LT(Clock::now() - start, 60s) << code;
    EXPECT_EQ(host->EvalNumber("6*7"), 42.0) << code;
  }
  // Below the budget nothing is refused.
  auto host = NewHost();
  EXPECT_TRUE(host->AddCode("var b=[];for(var i=0;i<30;i++)b.push(new Uint8Array(1<<20))"));
  EXPECT_EQ(host->EvalNumber("b.length"), 30.0);
  ScriptHost::SetTimeoutForTesting(0ms);
}

// The real bound, once: ten seconds.
TEST(ScriptHostRealTimeout, AnEndlessLoopStopsAfterTenSeconds) {
  auto host = NewHost();
  auto start = Clock::now();
  EXPECT_FALSE(host->AddCode("while(1){}"));
  auto took = Clock::now() - start;
  EXPECT_GE(took, 10s);
  EXPECT_LT(took, 12s);
}

}  // namespace
}  // namespace cb::platform
