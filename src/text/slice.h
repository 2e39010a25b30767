// Byte-counting parts of a text: these count plain bytes and may cut a
// two-byte character in half (callers rely on that, e.g. TextLeft(t, 1)).
#pragma once

#include "base/types.h"

namespace cb {

// Number of bytes of the text; 0 for the empty text.
int TextLength(const Text& text);

// The first min(count, length) bytes; a count of 0 or less gives the empty text.
Text TextLeft(const Text& text, int count);

// The last min(count, length) bytes; a count of 0 or less gives the empty text.
Text TextRight(const Text& text, int count);

// Up to count bytes beginning at the 1-based position start; a start below 1
// or past the end, or a count of 0 or less, gives the empty text.
Text TextMid(const Text& text, int start, int count);

}  // namespace cb
