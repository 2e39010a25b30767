// Percent-encoding of form values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/types.h"

namespace cb {

struct PercentEncodeOptions {
  // Keep "-", ".", "0"-"9", "A"-"Z" and "a"-"z" as they are.
  bool keepPlain = false;
  // Encode the UTF-8 form of the text instead of its 936 bytes.
  bool asUtf8 = false;
};

// Every byte of the text (or of its UTF-8 form) as "%" and two upper-case
// hexadecimal digits, byte by byte, a two-byte character giving two groups;
// plain bytes stay as they are when asked. Empty text gives empty text.
Text PercentEncode(const Text& text, PercentEncodeOptions options = {});

// The same encoding of `bytes` taken as they are (no code-page change),
// appended to `out`: a caller building a larger text encodes straight into
// it, with PercentEncodedSize telling how much room the piece takes.
void AppendPercentEncoded(std::string& out, std::string_view bytes, bool keepPlain);
std::size_t PercentEncodedSize(std::string_view bytes, bool keepPlain);

}  // namespace cb
