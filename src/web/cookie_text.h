// Cookie text: name=value items separated by ";" (merged texts use "; ").
#pragma once

#include "base/types.h"

namespace cb {

// Merges two cookie texts: spaces are removed from both (stored back into
// both arguments), new items come first, an old item enters only when no item
// of its name is there yet, items ending in "=deleted" are dropped, items are
// joined with "; " and repeated identical items removed. The result is also
// stored into `oldCookies`.
Text MergeCookies(Text& oldCookies, Text& newCookies);

// The text before the first "=" of a cookie item (all of it without "="),
// trimmed at both ends.
Text CookieName(const Text& item);

// `text` with every item kept once, in first-seen order, compared byte for
// byte. With `splitBySeparator` the items are the pieces between separators;
// without it they are the characters of `text` (a byte from 0x81 up with the
// next byte, "\r\n", or one byte). Kept items are joined with `separator`.
Text RemoveDuplicateItems(const Text& text, const Text& separator, bool splitBySeparator);

}  // namespace cb
