// PercentEncode on arbitrary texts and options: the output holds only "%XX"
// groups (upper-case digits) and, when asked, plain bytes, and decoding it
// gives back the encoded bytes (the text's UTF-8 form or its 936 bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "translate/code_page.h"
#include "translate/percent_encode.h"

namespace {

using cb::fuzz::Check;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is not written
}

bool Plain(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == '-' || c == '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const cb::PercentEncodeOptions options{.keepPlain = (data[0] & 1) != 0,
                                         .asUtf8 = (data[0] & 2) != 0};
  const cb::Text text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const cb::Text encoded = cb::PercentEncode(text, options);

  std::string decoded;
  const std::string_view out = encoded.view();
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] == '%') {
      Check(i + 3 <= out.size(), "a whole escape after every %");
      const int high = HexValue(out[i + 1]);
      const int low = HexValue(out[i + 2]);
      Check(high >= 0 && low >= 0, "two upper-case hex digits");
      const auto byte = static_cast<char>(high * 16 + low);
      Check(!(options.keepPlain && Plain(byte)), "plain bytes stay plain");
      decoded.push_back(byte);
      i += 3;
    } else {
      Check(options.keepPlain && Plain(out[i]), "only kept plain bytes go unescaped");
      decoded.push_back(out[i]);
      ++i;
    }
  }
  const cb::Text source = options.asUtf8 ? cb::TextToUtf8(text) : text;
  Check(decoded == source.bytes(), "decoding gives the source back");
  Check(encoded.empty() == text.empty(), "empty exactly when the text is");
  return 0;
}
