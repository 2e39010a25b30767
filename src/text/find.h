// Searching a text. Candidates advance one character at a time (a lead byte
// moves on by two), so a match never begins on the second byte of a two-byte
// character unless the start position itself points there.
#pragma once

#include <optional>

#include "base/types.h"

namespace cb {

// 1-based position of the first match of sought at or after start (absent or
// below 1: the whole text; past the end: nothing), or -1. An empty sought text
// gives 1 when the searched range holds a byte, else -1. ignoreCase folds A-Z
// onto a-z byte by byte, second bytes of two-byte characters included.
int TextFind(const Text& text, const Text& sought, std::optional<int> start = std::nullopt,
             bool ignoreCase = false);

// 1-based position of the last match that ends at or before start - 1 (absent
// or past the end: the whole text; 1 or less: nothing), or -1. Overlapping
// matches count: 'aa' in 'aaa' gives 2. Empty sought text as in TextFind.
int TextFindBackward(const Text& text, const Text& sought,
                     std::optional<int> start = std::nullopt, bool ignoreCase = false);

}  // namespace cb
