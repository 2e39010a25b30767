// Spaces: the byte 0x20 and the full-width space 0xA1 0xA1 (tab, CR and LF
// are not spaces).
#pragma once

#include "base/types.h"

namespace cb {

// The text without its leading and trailing spaces; a dangling lead byte at
// the end is dropped (and the spaces before it then stay).
Text TextTrim(const Text& text);

// The text with every space left out; a dangling lead byte at the end is left
// out too.
Text TextRemoveSpaces(const Text& text);

// count bytes 0x20; a count of 0 or less gives the empty text.
Text TextOfSpaces(int count);

}  // namespace cb
