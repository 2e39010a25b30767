// Code-page conversions of the platform layer, over ICU's "windows-936-2000"
// converter, giving the bytes the Windows conversion calls give.
//
// Code page 936 is both the program's text encoding and the system code page.
#pragma once

#include <string>
#include <string_view>

namespace cb::platform {

// 936 bytes to UTF-16. A byte 0x81..0xFE takes the next non-zero byte as its
// pair; 0x80 gives U+20AC and 0xFF gives U+F8F5; a pair or byte without a
// mapping, or a lead byte at the end or before a zero byte, gives "?".
// Zero bytes pass through as U+0000.
std::u16string Decode936(std::string_view bytes);

// UTF-16 to 936 with the best-fit fallbacks on (U+00B2 gives "2"); every
// UTF-16 unit without a mapping gives one "?" (an emoji gives "??").
std::string Encode936(std::u16string_view units);

// UTF-8 to UTF-16; each invalid sequence gives U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes);

// UTF-16 to UTF-8; a lone surrogate gives U+FFFD.
std::string EncodeUtf8(std::u16string_view units);

// Shorthands for the file-system and UI edges: UTF-8 <-> 936 through UTF-16.
std::string Utf8To936(std::string_view utf8);
std::string Cp936ToUtf8(std::string_view cp936);

// Locale order of two UTF-16 texts under the "zh-CN" collator (digits and
// Latin before Han, Han in pinyin order): negative, 0 or positive. The
// collator is opened once per thread and reused.
int CollateZhCn(std::u16string_view a, std::u16string_view b);

}  // namespace cb::platform
