// Single bytes as character codes.
#pragma once

#include <optional>

#include "base/types.h"

namespace cb {

// The byte at the 1-based position (absent: the first) as a signed 8-bit
// value (0x80..0xFF give -128..-1); 0 for a position outside the text.
int TextCharCode(const Text& text, std::optional<int> position = std::nullopt);

// The low 8 bits of code as a one-byte text; the empty text when they are 0.
Text TextFromCharCode(int code);

}  // namespace cb
