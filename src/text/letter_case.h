// Letter case: only the ASCII letters have case; two-byte characters (and a
// dangling lead byte) are copied unchanged, second bytes included.
#pragma once

#include "base/types.h"

namespace cb {

// The text with a-z changed to A-Z.
Text TextUpper(const Text& text);

// The text with A-Z changed to a-z.
Text TextLower(const Text& text);

}  // namespace cb
