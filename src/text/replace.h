// Replacing occurrences of a pattern inside a text.
#pragma once

#include <optional>

#include "base/types.h"

namespace cb {

// Replaces up to count occurrences (absent or negative: all; 0: none) of
// pattern found from the 1-based position start onward (absent: 1; below 1
// acts as 1) by replacement (the empty text deletes the pattern). matchCase
// false compares with A-Z folded onto a-z. Bytes before start stay as they are;
// an empty text or pattern, or a start past the end, gives the text unchanged.
// A dangling lead byte met while scanning is dropped. Replacements are never
// searched again.
Text TextReplace(const Text& text, const Text& pattern, const Text& replacement = Text(),
                 std::optional<int> start = std::nullopt,
                 std::optional<int> count = std::nullopt, bool matchCase = true);

}  // namespace cb
