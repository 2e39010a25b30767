// Splitting a text at a separator.
#pragma once

#include <optional>

#include "base/types.h"

namespace cb {

// The pieces between separators (matched byte for byte, one character at a
// time), at most maximum of them (absent: unlimited; 0 or negative: none).
// A leading or doubled separator yields an empty piece, a trailing one does
// not; the empty text gives an empty list and the empty separator a list
// holding the whole text.
TextList TextSplit(const Text& text, const Text& separator = Text(","),
                   std::optional<int> maximum = std::nullopt);

}  // namespace cb
