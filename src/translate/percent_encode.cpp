#include "translate/percent_encode.h"

#include <string>

#include "translate/code_page.h"

namespace cb {
namespace {

// "-", ".", the digits and the ASCII letters; not "/" (0x2F), "_" or "~".
bool IsPlain(unsigned char byte) {
  return (byte >= 0x2D && byte <= 0x39 && byte != 0x2F) || (byte >= 0x41 && byte <= 0x5A) ||
         (byte >= 0x61 && byte <= 0x7A);
}

}  // namespace

Text PercentEncode(const Text& text, PercentEncodeOptions options) {
  if (text.empty()) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  const Text source = options.asUtf8 ? TextToUtf8(text) : text;
  std::string out;
  out.reserve(source.size() * 3);
  for (const char c : source.view()) {
    const auto byte = static_cast<unsigned char>(c);
    if (options.keepPlain && IsPlain(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return Text(std::move(out));
}

}  // namespace cb
