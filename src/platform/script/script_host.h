// The script host: one JavaScript engine (Duktape) driven by script texts.
//
// Texts cross the boundary as code-page-936 bytes and are UTF-8 inside the
// engine. The engine holds plain script only: no printing, no modules, no
// file or process access.
//
// Every call that runs script is bounded: it is stopped after the time-out
// (10 s) or when the engine's memory would pass its budget (64 MiB), and a
// stopped call counts as refused. A refused call yields 0, empty text or
// false and never raises. A host belongs to one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace cb::platform {

// A result read as a general value: nothing (refused, null or undefined),
// a truth value, a number or a text (936).
using ScriptValue = std::variant<std::monostate, bool, double, std::string>;

inline constexpr std::chrono::milliseconds kScriptTimeout{10'000};
inline constexpr std::size_t kScriptMemoryBudget = std::size_t{64} << 20;

class ScriptHost {
 public:
  // A fresh engine, or null when one cannot be made.
  static std::shared_ptr<ScriptHost> Create();

  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Chooses the script language; only "JavaScript" (or "JScript") is known,
  // and until one is chosen every AddCode and Eval is refused.
  bool SetLanguage(std::string_view language);

  // Compiles `code` as a program of global code and runs it; false when it
  // does not compile, throws, or is stopped. With `keepCompiled` the
  // compiled program is kept for the process and every later engine given
  // the same text runs it without compiling again: for fixed scripts only.
  bool AddCode(std::string_view code, bool keepCompiled = false);

  // Evaluates `code` as below without reading its value; false when refused.
  bool Eval(std::string_view code);

  // Evaluates an expression or statements as global eval code (a top-level
  // `var` makes a global) and reads the value of the last one:
  //   number: numbers as they are, true/false as 1/0, numeric texts read as
  //           numbers; anything else 0;
  //   text:   texts as they are, other values in their script text form
  //           (true, 1.5, [object Object]); null and undefined give empty;
  //   truth:  the value's script truth; null and undefined give false.
  double EvalNumber(std::string_view code);
  std::string EvalText(std::string_view code);
  bool EvalTruth(std::string_view code);
  ScriptValue EvalValue(std::string_view code);

  // Puts `text` (936) into the engine as a string under the global `name`
  // (plain letters, digits and "_"), without running any script: the way
  // to hand the engine data that must never be read as code. False when
  // refused (no language chosen, a dead engine, the memory budget).
  bool SetGlobalText(std::string_view name, std::string_view text);

  // True once the engine died of a fatal error; every call is then refused.
  bool dead() const { return dead_; }

  // Test-only: the time-out of every later call on every host (0 restores
  // the normal one).
  static void SetTimeoutForTesting(std::chrono::milliseconds timeout);
  // The time-out in force for one call (kScriptTimeout unless a test set one).
  static std::chrono::milliseconds Timeout();
  // Test-only: makes every later Create fail, as on a machine without the
  // engine.
  static void FailCreationForTesting(bool fail);

  struct Heap;

 private:
  explicit ScriptHost(std::unique_ptr<Heap> heap);
  enum class Read { kProgram, kNone, kNumber, kText, kTruth, kValue };
  ScriptValue Run(std::string_view code, Read read, bool keepCompiled = false);

  std::unique_ptr<Heap> heap_;
  bool languageSet_ = false;
  bool dead_ = false;
};

}  // namespace cb::platform
