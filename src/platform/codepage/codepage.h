// Code-page conversions of the platform layer, over ICU's "windows-936-2000"
// converter, giving the bytes the Windows conversion calls give.
//
// Code page 936 is both the program's text encoding and the system code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cb::platform {

// 936 bytes to UTF-16. A byte 0x81..0xFE takes the next non-zero byte as its
// pair; 0x80 gives U+20AC and 0xFF gives U+F8F5; a pair or byte without a
// mapping, or a lead byte at the end or before a zero byte, gives "?".
// Zero bytes pass through as U+0000.
std::u16string Decode936(std::string_view bytes);

// Decode936 in two steps, for a caller that keeps the units in a buffer of
// its own (a UI string) and so needs no second copy: how many units the
// bytes give, then the units written to `out`, which has room for them.
std::size_t Decode936Units(std::string_view bytes);
void Decode936Into(std::string_view bytes, char16_t* out);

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

// True when the bytes are well-formed UTF-8: no overlong forms, no encoded
// surrogates, nothing past U+10FFFF, no cut sequence.
bool IsValidUtf8(std::string_view bytes);

// True when every character of the bytes has a 936 mapping: single bytes
// (0x80 and 0xFF included) and mapped pairs; an unmapped pair or a lead
// byte at the end or before a zero byte makes it false.
bool IsValid936(std::string_view bytes);

// A file name as the file system holds it, in 936: a valid UTF-8 name is
// converted (characters 936 lacks become "?", one per UTF-16 unit); a name
// that is not UTF-8 but valid 936 (a folder unpacked from a Windows archive
// as it was) is kept as it is; any other name is converted as UTF-8 with
// each bad sequence as "?".
std::string FileNameTo936(std::string_view name);

// FileNameTo936 applied to each "/"-separated component of a path.
std::string FilePathTo936(std::string_view path);

// The UTF-16 form of a file name: its UTF-8 decoding, or its 936 decoding
// for a name that only 936 reads (then U+FFFD for each bad UTF-8 sequence).
std::u16string FileNameUnits(std::string_view name);

// Every UTF-16 unit upper-cased on its own by its simple mapping, as an
// NTFS upcase table does; surrogate units stay as they are.
std::u16string UpcaseUnits(std::u16string_view units);

// Locale order of two UTF-16 texts under the "zh-CN" collator (digits and
// Latin before Han, Han in pinyin order): negative, 0 or positive. The
// collator is opened once per thread and reused.
int CollateZhCn(std::u16string_view a, std::u16string_view b);

}  // namespace cb::platform
