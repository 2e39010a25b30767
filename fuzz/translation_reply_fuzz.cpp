// The translation service's reply read from arbitrary bytes: never a crash,
// and the engine handed back reads the next reply as a fresh one would; in
// the second mode, any text wrapped as the reply's one array element comes
// back exactly as the 936 text of that element. One engine reads reply after
// reply, as the program's translation thread does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "translate/code_page.h"
#include "translate/translation_reply.h"

namespace {

using cb::fuzz::Check;

// A JSON string literal holding `utf8`: quotes, backslashes and control
// characters escaped, everything else as it stands.
std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The spare engine the previous reading handed back, or a new one.
cb::JsonEngine TakeEngine(cb::JsonEngine& spare) {
  cb::JsonEngine engine = std::exchange(spare, cb::JsonEngine());
  return engine.empty() ? cb::JsonEngine::Make() : std::move(engine);
}

cb::Text Read(const std::string_view reply, cb::JsonEngine& spare) {
  return cb::TranslationReplyText(cb::Bytes(reply), TakeEngine(spare), &spare);
}

}  // namespace

// Each run touches thousands of the engine's edges, and libFuzzer's entropic
// scheduling then spends about half the time on its feature bookkeeping: it
// is off unless the command line asks for it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char entropicOff[] = "-entropic=0";
  args.assign(*argv, *argv + *argc);
  for (char* arg : args)
    if (std::string_view(arg).rfind("-entropic=", 0) == 0) return 0;
  args.insert(args.begin() + 1, entropicOff);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  static cb::JsonEngine spare;
  if (data[0] & 1) {
    (void)Read(rest, spare);
    // Whatever the reply left behind (globals, changed prototypes) must not
    // reach the next reading.
    Check(Read(R"({"listTargetText":["a",1]})", spare) == cb::Text("a\r\n1"),
          "the engine handed back reads the next reply as a fresh one");
    return 0;
  }
  // The element as the program would see it: UTF-8 up to its first zero
  // byte, taken into 936. Its UTF-8 form is what the reply carries.
  const std::string_view element = rest.substr(0, rest.find('\0'));
  const cb::Text expected = cb::Utf8BytesToText(cb::Bytes(element));
  const cb::Text elementUtf8 = cb::TextToUtf8(expected);
  const std::string_view utf8 = elementUtf8.view().substr(0, elementUtf8.view().find('\0'));
  const std::string reply = "{\"listTargetText\":[" + JsonString(utf8) + "]}";
  const cb::Text text = Read(reply, spare);
  Check(text == expected, "the texts of the array, joined");
  return 0;
}
