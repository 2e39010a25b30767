// Header block text: lines "name:value" separated by "\r\n".
#pragma once

#include "base/types.h"

namespace cb {

// Everything after the first ":" of `text`, trimmed at both ends; empty when
// there is no ":". Given a whole block it returns the rest after the first name.
Text HeaderValue(const Text& text);

// The block with the first letter of each name and of each "-"-separated word
// of a name upper-cased; lines without ":" (empty ones included) are dropped,
// everything else stays byte for byte, and the last line has no line break.
Text NormalizeHeaderNames(const Text& headers);

// `text` with its first byte upper-cased when it is an ASCII letter a-z.
Text CapitalizeFirst(const Text& text);

}  // namespace cb
