// Operations on TextList, the ordered value list of texts addressed from 1.
#pragma once

#include "base/types.h"

namespace cb {

// Number of texts in the list.
int ListCount(const TextList& list);

// The text at a 1-based position; a position below 1 is fatal stop 4, one
// beyond the count fatal stop 1 (so position 1 of an empty list is stop 1).
const Text& ListItem(const TextList& list, int position);

// Stores a copy of text after the last one.
void ListAppend(TextList& list, const Text& text);

// For a position from 1 to count + 1, moves the texts from there one place
// back and stores a copy of text at it; any other position does nothing.
void ListInsert(TextList& list, int position, const Text& text);

}  // namespace cb
