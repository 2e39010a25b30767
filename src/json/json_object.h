// A JSON document held inside a script engine and driven by script texts.
//
// The document lives in the engine's global variable `variableName` ("da");
// every operation builds a short script from fixed pieces, the variable name
// and the caller's arguments, and hands it to the engine, which does all the
// parsing, member access, counting and serialising. Keys are script paths
// (a, a.b, list[3]) spliced in unchanged, and so are the values that the
// setters take in their raw and JSON forms: those come from the program and
// run as script, bounded in time and memory by the host. The text given to
// Parse, which may come from the network, is only ever read as JSON.
//
// A refused engine call (bad script, run-time error, no engine) never raises:
// it yields 0, empty text or false. An object belongs to the thread that
// made it.
#pragma once

#include <memory>

#include "base/types.h"
#include "platform/script/script_host.h"

namespace cb {

// What MemberType answers and ResetAs takes. There is no code 3.
enum class JsonType : int {
  Null = 0,     // null or undefined, a missing member too
  Boolean = 1,
  Number = 2,
  Object = 4,   // an object whose JSON text does not begin with "["
  Array = 5,    // an object whose JSON text begins with "["
  String = 6,
  Other = -1,   // anything else, and every path the engine cannot evaluate
};

// An engine made ready for a JsonObject's Parse ahead of time (the stored
// script loaded, an empty document), so that its making can overlap other
// work: it may be made on another thread and handed over, to be used by one
// thread at a time. An empty one (the engine could not be made) leaves the
// Parse to make its own.
class JsonEngine {
 public:
  static JsonEngine Make();
  // No engine: it could not be made, or none was given back.
  bool empty() const { return !host_; }

 private:
  friend class JsonObject;
  std::shared_ptr<platform::ScriptHost> host_;
};

class JsonObject {
 public:
  // A fresh engine holding the stored script and an empty document (made
  // at the first use); the engine is absent when it cannot be made, and
  // every call then yields nothing.
  JsonObject();
  ~JsonObject();
  JsonObject(JsonObject&& other) noexcept;
  JsonObject& operator=(JsonObject&& other) noexcept;
  // Sharing an engine is explicit: see Copy.
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // Drops this object's reference to the engine; later calls yield nothing.
  void Destroy();
  // A second object on the same engine and document (the engine is shared
  // by a counted reference; each object drops its own).
  JsonObject Copy() const;
  // Makes a new engine, loads the stored script and sets an empty document.
  void Initialise();

  // Replaces the engine by a fresh one and reads `json` with the engine's
  // JSON parser as the document: true when the document is then neither
  // null nor undefined. The text is never run as script. An empty (or
  // blank) text leaves the document undefined; any other text that is not
  // JSON leaves it null.
  bool Parse(const Text& json);
  // Parse with `engine` as the fresh engine, which nothing else may use.
  bool Parse(const Text& json, JsonEngine engine);
  // Gives the engine back for another Parse: its document emptied as a new
  // engine's is, and this object then yields nothing, as after Destroy. An
  // empty engine when there is none, a copy still shares it, or the
  // emptying is refused. Only for documents read as data (Parse): an
  // engine that ran other script is not fit to be handed on.
  JsonEngine TakeEngine();
  // The whole document as JSON text.
  Text ToText();

  // Sets `key` to `value` between single quotes (nothing escaped), or to
  // the value run as script when `asJson` (empty taken as "{}").
  void SetMember(const Text& key, const Text& value, bool asJson = false);
  void SetMemberJson(const Text& key, const Text& json);
  // The number written in the "%.13g" form.
  void SetMemberNumber(const Text& key, double number);
  // The member as a number; 0 when the engine cannot evaluate it.
  double GetMemberNumber(const Text& key);
  Text GetMemberJson(const Text& key);
  // A key beginning with "[" indexes the document itself. With `asJson` the
  // member's JSON text; otherwise numbers in the "%.13g" form (reached by a
  // plain key), strings as their characters, null and missing as empty text,
  // other values in the engine's text form. An empty key gives empty text.
  Text GetMemberText(const Text& key, bool asJson = false);
  // A new object (with an engine of its own) holding a copy of the member.
  JsonObject GetMemberObject(const Text& key);
  // The number of elements of an array or enumerable members of an object
  // at `key` (empty: the document); -2 for null, undefined or a missing
  // member; 0 when the path cannot be evaluated.
  int MemberCount(const Text& key = Text());
  // Every element at the plain key `key` (not beginning with "["), each as
  // GetMemberText of "key[i]" gives it, for i below MemberCount(key), read
  // in one engine call. Empty when there are none or the call is refused.
  TextList ItemTexts(const Text& key);

  // Pushes `value` (quoted, or run as script when `raw`) onto the array at
  // `key`, which is first made an empty array when it is not one.
  void AppendToArray(const Text& value, const Text& key = Text(), bool raw = false);
  JsonObject GetItemObject(int index, const Text& key = Text());
  // The element as text (numbers in the engine's own form) or as JSON text.
  Text GetItemText(int index, const Text& key = Text(), bool asJson = false);
  // Element `index` of the document itself.
  void SetItem(int index, const Text& value, bool raw = false);
  void RemoveItem(int index);
  // `path` such as list[2]: removes that element from the array member.
  void RemoveItemAtPath(const Text& path);
  void DeleteMember(const Text& key);
  // Type 0 or 4: an empty object; 5: an empty array; others: nothing.
  void ResetAs(int type);
  void SetRoot(const Text& value, bool raw = false);
  // True when the member is neither null nor undefined.
  bool HasMember(const Text& key);
  // Replaces `names` by the enumerable member names at `key` (empty: the
  // document) and returns their number.
  int ListMemberNames(TextList& names, const Text& key = Text());
  JsonType MemberType(const Text& key = Text());
  void ClearDocument();
  // A further reference to the engine (null when there is none).
  std::shared_ptr<platform::ScriptHost> GetHost() const;

  const Text& variableName() const { return variableName_; }

  // The script every new engine receives before the document is set.
  static const char* StoredScript();

 private:
  friend class JsonEngine;
  struct Shared {};
  JsonObject(Shared, Text variableName, std::shared_ptr<platform::ScriptHost> host);

  Text DotPath(const Text& key) const;
  Text BracketPath(const Text& key) const;
  static std::shared_ptr<platform::ScriptHost> NewEngine(const Text& variableName);
  void MakeEngine() const;
  bool ParseIntoFreshEngine(const Text& json);
  platform::ScriptHost* Host() const;
  bool Eval(const Text& code);
  double EvalNumber(const Text& code);
  Text EvalText(const Text& code);
  bool EvalTruth(const Text& code);
  JsonObject ObjectFromJson(const Text& json);

  Text variableName_;
  // The engine of a new object is made at its first use: when that is a
  // Parse, which replaces the engine anyway, one engine is saved.
  mutable std::shared_ptr<platform::ScriptHost> host_;
  mutable bool pendingInitialise_ = false;
};

}  // namespace cb
