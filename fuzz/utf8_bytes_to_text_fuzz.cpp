// Utf8BytesToText on arbitrary bytes: the result is a well-formed 936 text
// that goes through UTF-8 and back unchanged, and it ends where the input's
// first zero byte is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/codepage/codepage.h"
#include "translate/code_page.h"

namespace {

using cb::fuzz::Check;

// Every lead byte 0x81..0xFE is followed by a trail byte the converter
// writes (0x40..0xFE without 0x7F).
bool WellFormed936(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x81 && b <= 0xFE) {
      if (i + 1 == bytes.size()) return false;
      const auto t = static_cast<unsigned char>(bytes[++i]);
      if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const cb::Text text = cb::Utf8BytesToText(cb::Bytes(input));
  Check(WellFormed936(text.view()), "well-formed 936");

  // The text before the first zero byte gives the same result.
  const std::string_view head = input.substr(0, input.find('\0'));
  Check(cb::Utf8BytesToText(cb::Bytes(head)) == text, "cut at the first zero byte");

  // A 936 text the converter wrote survives the trip through UTF-8.
  const cb::Text utf8 = cb::TextToUtf8(text);
  Check(cb::Utf8BytesToText(cb::Bytes(utf8.view())) == text, "stable through UTF-8");
  Check(cb::platform::EncodeUtf8(cb::platform::DecodeUtf8(utf8.view())) == utf8.view(),
        "UTF-8 round trip");
  return 0;
}
