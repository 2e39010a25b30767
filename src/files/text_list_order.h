// Ordering text lists by the locale order of their texts.
#pragma once

#include "base/types.h"

namespace cb {

struct SortTextListOptions {
  bool descending = false;
  // When false, only the comparison with the current last text ignores the
  // case of ASCII letters; every other comparison takes the texts as they are.
  bool matchCase = true;
};

// Reorders the list by inserting each text, in list order, into a new list:
// after the last text when it sorts at or after it, before the first when at
// or before that one, otherwise at the place a bisection finds (stopping at a
// byte-identical text and going before it); then reverses when descending.
// Texts are compared in the zh-CN locale order (digits, Latin, Han by pinyin).
void SortTextList(TextList& list, SortTextListOptions options = {});

// Reverses the list in place; the middle text of an odd count stays.
void ReverseTextList(TextList& list);

}  // namespace cb
