/*
 * Percent-encodes text byte by byte. PercentEncode picks either the text's own 936 bytes or their
 * UTF-8 form. It reserves the buffer with PercentEncodedSize and fills it with
 * AppendPercentEncoded. Both use the same IsPlain test and the same keepPlain flag, so the
 * reserved size matches what is written exactly.
 */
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

std::size_t PercentEncodedSize(std::string_view bytes, bool keepPlain) {
  std::size_t size = 0;
  // A kept plain byte costs one character and every other byte three ("%" and two digits); "a/"
  // with keepPlain gives 1 + 3 = 4.
  for (const char c : bytes) size += keepPlain && IsPlain(static_cast<unsigned char>(c)) ? 1 : 3;
  return size;
}

void AppendPercentEncoded(std::string& out, std::string_view bytes, bool keepPlain) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (keepPlain && IsPlain(byte)) {
      out.push_back(c);
    } else {
      // High nibble first, then the low one: byte 0xD6 gives 0xD and 6, so "%D6".
      const char group[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(group, 3);
    }
  }
}

Text PercentEncode(const Text& text, PercentEncodeOptions options) {
  if (text.empty()) return {};
  // The UTF-8 copy is held in a named local because source may view it, and the view must stay
  // valid until the append ends.
  const Text utf8 = options.asUtf8 ? TextToUtf8(text) : Text();
  const std::string_view source = options.asUtf8 ? utf8.view() : text.view();
  std::string out;
  out.reserve(PercentEncodedSize(source, options.keepPlain));
  AppendPercentEncoded(out, source, options.keepPlain);
  return Text(std::move(out));
}

}  // namespace cb
