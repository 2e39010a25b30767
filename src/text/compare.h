// Comparing texts.
#pragma once

#include "base/types.h"

namespace cb {

// -1, 0 or 1 comparing unsigned bytes up to the first difference; a prefix is
// the smaller. For equality tests; display order uses the locale comparison.
int TextCompare(const Text& a, const Text& b);

}  // namespace cb
