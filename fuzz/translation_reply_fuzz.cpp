// The translation service's reply read from arbitrary bytes: never a crash
// or a stray zero byte, and (second mode) any text wrapped as the reply's one
// array element comes back exactly as the 936 text of that element.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    const cb::Text text = cb::TranslationReplyText(cb::Bytes(rest));
    Check(text.view().find('\0') == std::string_view::npos, "no zero byte");
    return 0;
  }
  // The element as the program would see it: UTF-8 up to its first zero
  // byte, taken into 936. Its UTF-8 form is what the reply carries.
  const std::string_view element = rest.substr(0, rest.find('\0'));
  const cb::Text expected = cb::Utf8BytesToText(cb::Bytes(element));
  const cb::Text elementUtf8 = cb::TextToUtf8(expected);
  const std::string_view utf8 = elementUtf8.view().substr(0, elementUtf8.view().find('\0'));
  const std::string reply = "{\"listTargetText\":[" + JsonString(utf8) + "]}";
  const cb::Text text = cb::TranslationReplyText(cb::Bytes(reply));
  Check(text == expected, "the texts of the array, joined");
  return 0;
}
