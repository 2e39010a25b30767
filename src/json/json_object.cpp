#include "json/json_object.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "base/concat.h"
#include "text/number_text.h"
#include "text/replace.h"
#include "text/split.h"
#include "text/text_between.h"

namespace cb {

namespace {

// The global that holds the document.
constexpr char kDocumentVariable[] = "da";

// The global that carries the text to parse into the engine, for a moment.
constexpr char kParseInput[] = "cb__parseInput";

// Loaded into every new engine. First the counting function: for-in over
// an object or array also yields the two methods added to Object.prototype
// below, hence the start at -2. Then the JSON helpers: the engine's own JSON
// object is kept, the primitive toJSON methods are added only where Date has
// none, and toJSONString/parseJSON go onto Object.prototype as ordinary
// (enumerable) properties.
constexpr char kStoredScript[] =
    "function get__count(c){var i=-2;for(v in c)i++;return i}\n"
    "if (typeof JSON !== 'object') { JSON = {}; }\n"
    "(function () {\n"
    "  'use strict';\n"
    "  function twoDigits(n) { return n < 10 ? '0' + n : String(n); }\n"
    "  function ownValue() { return this.valueOf(); }\n"
    "  if (typeof Date.prototype.toJSON !== 'function') {\n"
    "    Date.prototype.toJSON = function () {\n"
    "      if (!isFinite(this.valueOf())) { return null; }\n"
    "      return this.getUTCFullYear() + '-' + twoDigits(this.getUTCMonth() + 1) + '-' +\n"
    "        twoDigits(this.getUTCDate()) + 'T' + twoDigits(this.getUTCHours()) + ':' +\n"
    "        twoDigits(this.getUTCMinutes()) + ':' + twoDigits(this.getUTCSeconds()) + 'Z';\n"
    "    };\n"
    "    String.prototype.toJSON = ownValue;\n"
    "    Number.prototype.toJSON = ownValue;\n"
    "    Boolean.prototype.toJSON = ownValue;\n"
    "  }\n"
    "  if (typeof Object.prototype.toJSONString !== 'function') {\n"
    "    Object.prototype.toJSONString = function (filter) {\n"
    "      return JSON.stringify(this, filter);\n"
    "    };\n"
    "    Object.prototype.parseJSON = function (filter) {\n"
    "      return JSON.parse(this, filter);\n"
    "    };\n"
    "  }\n"
    "}());\n"
    // The reader of ItemTexts: every element's text in one text (see
    // DecodeItemTexts below).
    "function cb__itemTexts(a){var n=get__count(a),o=[],z=/[\\u0001\\u0002]/,i,e,t;"
    "for(i=0;i<n;i++){e=a[i];"
    "if(e==null){t='s'}"
    "else if(typeof e=='number'){t='n'+(e===0&&1/e<0?'-0':String(e))}"
    "else{try{t='s'+String(e)}catch(x){t='s'}}"
    "if(t.indexOf('\\u0000')>=0){t=t.split('\\u0000')[0]}"
    "if(z.test(t)){t=t.replace(/\\u0002/g,'\\u0002b').replace(/\\u0001/g,'\\u0002a')}"
    "o.push(t,'\\u0001')}return o.join('')}\n";

// True for a text of ASCII white space only. Parse leaves the document
// undefined for it, as evaluating such a text gives no value at all, where
// the JSON parser would refuse it and leave null.
bool IsBlank(const Text& text) {
  return text.view().find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

double ScriptNumber(std::string_view text) {
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  double number = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// What cb__itemTexts gives, as a list: one record per element, each a kind
// ('s' text, 'n' number) and the element's text, ended by \x01; \x01 and
// \x02 inside an element are written \x02a and \x02b (neither byte can be
// the second byte of a two-byte character). An element comes cut at its
// first zero character, as every text read from the engine is, and a number
// in its exact script form ("-0" for negative zero), to be written in the
// "%.13g" form here.
TextList DecodeItemTexts(std::string_view records) {
  TextList items;
  std::string item;
  char kind = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const char c = records[i];
    if (kind == 0) {
      kind = c;
    } else if (c == '\x01') {
      items.items().push_back(kind == 'n' ? DoubleToText(ScriptNumber(item)) : Text(item));
      item.clear();
      kind = 0;
    } else if (c == '\x02' && i + 1 < records.size()) {
      item += records[++i] == 'a' ? '\x01' : '\x02';
    } else {
      item += c;
    }
  }
  return items;
}

Text Quoted(const Text& value, bool raw) {
  return raw ? value : TextConcat("'", value, "'");
}

}  // namespace

const char* JsonObject::StoredScript() { return kStoredScript; }

JsonObject::JsonObject() : variableName_(kDocumentVariable), pendingInitialise_(true) {}

JsonObject::JsonObject(Shared, Text variableName, std::shared_ptr<platform::ScriptHost> host)
    : variableName_(std::move(variableName)), host_(std::move(host)) {}

JsonObject::~JsonObject() = default;
JsonObject::JsonObject(JsonObject&& other) noexcept = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;

void JsonObject::Destroy() {
  pendingInitialise_ = false;
  host_.reset();
}

JsonEngine JsonObject::TakeEngine() {
  JsonEngine engine;
  if (host_ && host_.use_count() == 1 && variableName_ == Text(kDocumentVariable) &&
      Eval(TextConcat("var ", variableName_, "={}")))
    engine.host_ = std::move(host_);
  Destroy();
  return engine;
}

JsonObject JsonObject::Copy() const { return JsonObject(Shared{}, variableName_, GetHost()); }

std::shared_ptr<platform::ScriptHost> JsonObject::GetHost() const {
  Host();
  return host_;
}

void JsonObject::Initialise() { MakeEngine(); }

std::shared_ptr<platform::ScriptHost> JsonObject::NewEngine(const Text& variableName) {
  std::shared_ptr<platform::ScriptHost> host = platform::ScriptHost::Create();
  if (!host) return host;
  host->SetLanguage("JavaScript");
  host->AddCode(kStoredScript, true);
  host->Eval(TextConcat("var ", variableName, "={}").view());
  return host;
}

JsonEngine JsonEngine::Make() {
  JsonEngine engine;
  engine.host_ = JsonObject::NewEngine(Text(kDocumentVariable));
  return engine;
}

void JsonObject::MakeEngine() const {
  pendingInitialise_ = false;
  host_ = NewEngine(variableName_);
}

platform::ScriptHost* JsonObject::Host() const {
  if (pendingInitialise_) MakeEngine();
  return host_.get();
}

// ---- script texts and host calls

Text JsonObject::DotPath(const Text& key) const {
  return key.empty() ? variableName_ : TextConcat(variableName_, ".", key);
}

Text JsonObject::BracketPath(const Text& key) const {
  if (key.empty()) return variableName_;
  return key.at(0) == '[' ? TextConcat(variableName_, key) : TextConcat(variableName_, ".", key);
}

bool JsonObject::Eval(const Text& code) {
  auto* host = Host();
  return host != nullptr && host->Eval(code.view());
}

double JsonObject::EvalNumber(const Text& code) {
  auto* host = Host();
  return host != nullptr ? host->EvalNumber(code.view()) : 0.0;
}

Text JsonObject::EvalText(const Text& code) {
  auto* host = Host();
  return host != nullptr ? Text(host->EvalText(code.view())) : Text();
}

bool JsonObject::EvalTruth(const Text& code) {
  auto* host = Host();
  return host != nullptr && host->EvalTruth(code.view());
}

// ---- the operations

bool JsonObject::Parse(const Text& json) {
  if (host_ || pendingInitialise_) {
    host_.reset();
    Initialise();
  }
  return ParseIntoFreshEngine(json);
}

bool JsonObject::Parse(const Text& json, JsonEngine engine) {
  if (!engine.host_) return Parse(json);
  if (!host_ && !pendingInitialise_) return false;  // destroyed: no new engine
  pendingInitialise_ = false;
  host_ = std::move(engine.host_);
  return ParseIntoFreshEngine(json);
}

bool JsonObject::ParseIntoFreshEngine(const Text& json) {
  if (!host_) return false;
  Eval(TextConcat("var ", variableName_, "=null"));
  // The text (a network reply, as often as not) is data: it goes into the
  // engine as a string and the engine's JSON parser reads it, so nothing in
  // it ever runs as script. Text that is not JSON leaves the document null.
  if (IsBlank(json)) {
    Eval(TextConcat("var ", variableName_, "=void 0"));
  } else if (host_->SetGlobalText(kParseInput, json.view())) {
    host_->AddCode(TextConcat("var ", variableName_, "=JSON.parse(", kParseInput, ")").view());
    Eval(TextConcat("delete ", kParseInput));
  }
  return EvalTruth(TextConcat("null !=", variableName_));
}

Text JsonObject::ToText() { return EvalText(TextConcat("JSON.stringify(", variableName_, ")")); }

void JsonObject::SetMember(const Text& key, const Text& value, bool asJson) {
  if (asJson) {
    SetMemberJson(key, value.empty() ? Text("{}") : value);
  } else {
    Eval(TextConcat(variableName_, ".", key, "='", value, "'"));
  }
}

void JsonObject::SetMemberJson(const Text& key, const Text& json) {
  Eval(TextConcat(variableName_, ".", key, "= eval(", json, ")"));
}

void JsonObject::SetMemberNumber(const Text& key, double number) {
  Eval(TextConcat(variableName_, ".", key, "=", DoubleToText(number)));
}

double JsonObject::GetMemberNumber(const Text& key) {
  return EvalNumber(TextConcat(variableName_, ".", key));
}

Text JsonObject::GetMemberJson(const Text& key) {
  return EvalText(TextConcat("JSON.stringify(", variableName_, ".", key, ")"));
}

Text JsonObject::GetMemberText(const Text& key, bool asJson) {
  Text path = (!key.empty() && key.at(0) == '[') ? TextConcat(variableName_, key)
                                                 : TextConcat(variableName_, ".", key);
  if (asJson) return EvalText(TextConcat("JSON.stringify(", path, ")"));
  if (Host() == nullptr) return Text();
  if (MemberType(key) == JsonType::Number) return DoubleToText(GetMemberNumber(key));
  return EvalText(path);
}

JsonObject JsonObject::ObjectFromJson(const Text& json) {
  JsonObject temporary;
  temporary.Parse(json);
  JsonObject result = temporary.Copy();
  temporary.Destroy();
  return result;
}

JsonObject JsonObject::GetMemberObject(const Text& key) {
  return ObjectFromJson(GetMemberText(key, true));
}

int JsonObject::MemberCount(const Text& key) {
  double count = EvalNumber(TextConcat("get__count(", BracketPath(key), ")"));
  // Cut toward zero; a count is never outside int, but a script can return
  // anything from a redefined get__count.
  if (!std::isfinite(count) || std::fabs(count) >= 2147483648.0) return 0;
  return static_cast<int>(count);
}

TextList JsonObject::ItemTexts(const Text& key) {
  return DecodeItemTexts(EvalText(TextConcat("cb__itemTexts(", DotPath(key), ")")).view());
}

void JsonObject::AppendToArray(const Text& value, const Text& key, bool raw) {
  Text path = DotPath(key);
  Eval(TextConcat("if (Object.prototype.toString.call(", path, ") != '[object Array]') { ", path,
                  "=new Array();} ", path, ".push(", Quoted(value, raw), ")"));
}

JsonObject JsonObject::GetItemObject(int index, const Text& key) {
  return ObjectFromJson(
      EvalText(TextConcat("JSON.stringify(", DotPath(key), "[", IntegerToText(index), "])")));
}

Text JsonObject::GetItemText(int index, const Text& key, bool asJson) {
  Text item = TextConcat(DotPath(key), "[", IntegerToText(index), "]");
  return asJson ? EvalText(TextConcat("JSON.stringify(", item, ")")) : EvalText(item);
}

void JsonObject::SetItem(int index, const Text& value, bool raw) {
  Eval(TextConcat(variableName_, "[", IntegerToText(index), "]=", Quoted(value, raw)));
}

void JsonObject::RemoveItem(int index) {
  Eval(TextConcat(variableName_, ".splice(", IntegerToText(index), ",1)"));
}

void JsonObject::RemoveItemAtPath(const Text& path) {
  Text arrayKey = TextLeftOf(path, "[");
  int index = TextToInteger(TextBetween(path, "[", "]"));
  JsonObject temporary;
  temporary.Parse(GetMemberText(arrayKey, true));
  temporary.RemoveItem(index);
  SetMemberJson(arrayKey, temporary.ToText());
  temporary.Destroy();
}

void JsonObject::DeleteMember(const Text& key) {
  EvalText(TextConcat("delete ", variableName_, ".", key));
}

void JsonObject::ResetAs(int type) {
  if (type == static_cast<int>(JsonType::Null) || type == static_cast<int>(JsonType::Object)) {
    Eval(TextConcat("var ", variableName_, "={}"));
  } else if (type == static_cast<int>(JsonType::Array)) {
    Eval(TextConcat("var ", variableName_, "=new Array()"));
  }
}

void JsonObject::SetRoot(const Text& value, bool raw) {
  EvalTruth(TextConcat(variableName_, "=", Quoted(value, raw)));
}

bool JsonObject::HasMember(const Text& key) {
  return EvalTruth(TextConcat(variableName_, ".", key, " !=null"));
}

int JsonObject::ListMemberNames(TextList& names, const Text& key) {
  Text list = EvalText(TextConcat("var ary=''; for (var key in ", BracketPath(key),
                                  ") {ary=ary+ key+','; }"));
  list = TextReplace(list, "toJSONString,");
  list = TextReplace(list, "parseJSON,");
  if (auto* host = Host()) host->EvalValue("ary=null");
  names = TextSplit(list, ",");
  return static_cast<int>(names.size());
}

JsonType JsonObject::MemberType(const Text& key) {
  Text path = DotPath(key);
  if (EvalTruth(TextConcat(path, "==null"))) return JsonType::Null;
  Text type = EvalText(TextConcat("typeof (", path, ")"));
  if (type == Text("string")) return JsonType::String;
  if (type == Text("object")) {
    Text json = EvalText(TextConcat("JSON.stringify(", path, ")"));
    return (!json.empty() && json.at(0) == '[') ? JsonType::Array : JsonType::Object;
  }
  if (type == Text("number")) return JsonType::Number;
  if (type == Text("boolean")) return JsonType::Boolean;
  return JsonType::Other;
}

void JsonObject::ClearDocument() { Eval(TextConcat(variableName_, "={}")); }

}  // namespace cb
