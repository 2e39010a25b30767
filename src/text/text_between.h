// Marker-based extraction: the text between two markers and the text left
// of a marker, used to pick values out of headers, URLs and script replies.
#pragma once

#include "base/types.h"

namespace cb {

// The text after the first `startMarker` found from `startPosition` (1 or
// less: the first byte) up to the next `endMarker`; empty when either marker
// is missing or the end marker follows the start marker at once. In both
// markers every "#引号" stands for one double quote, so callers can write
// quotes inside markers.
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker,
                 int startPosition = 1, bool ignoreCase = false);

// Everything of `text` before the first `marker` found from `startPosition`
// (0 or less counts as 1), always counted from the first byte of `text`;
// empty when the marker is not found.
Text TextLeftOf(const Text& text, const Text& marker, int startPosition = 1,
                bool ignoreCase = false);

}  // namespace cb
