// Conversions between the program's 936 texts, UTF-8 and UTF-16LE, byte for
// byte as the program's data expects them. Code page numbers: 936 (the
// program's own), 65001 (UTF-8) and 0 (the system's default, which is 936
// here); any other number converts nothing.
#pragma once

#include "base/types.h"

namespace cb {

inline constexpr int kCodePageSystem = 0;
inline constexpr int kCodePage936 = 936;
inline constexpr int kCodePageUtf8 = 65001;

// The UTF-8 form of a 936 text (its bytes; the Text carries the terminator).
Text TextToUtf8(const Text& text);

// `text` read in `codePage` as UTF-16LE with its zero unit; sized from the
// system code page, so a text that reads into fewer units in `codePage` is
// padded with zero units. An unknown code page gives zero units only.
Bytes CodePageToUtf16(const Text& text, int codePage = kCodePageUtf8);

// The UTF-16LE string in `utf16`, up to its first zero unit (or its end;
// an odd last byte is ignored), written in `codePage`; empty for an unknown
// code page or an empty string.
Text Utf16ToCodePage(const Bytes& utf16, int codePage = kCodePageSystem);

// A system-code-page text as UTF-16LE with its zero unit (two zero bytes for
// the empty text).
Bytes LocalTextToUtf16(const Text& text);

// UTF-8 bytes as a 936 text: invalid sequences become U+FFFD and then "?",
// characters 936 cannot hold "?" (one per UTF-16 unit), and the text ends
// before the first zero byte of the input.
Text Utf8BytesToText(const Bytes& utf8);

}  // namespace cb
