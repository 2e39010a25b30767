// A description file's text: its English source, and, behind "#FUGE#", the
// Chinese translation stored with it. The card panel shows it and the search
// indexes it by this one rule.
#pragma once

#include <optional>

#include "base/types.h"

namespace cb {

struct StoredTranslation {
  Text source;
  Text translation;
};

// The source and its stored translation when the description splits into
// exactly two pieces around "#FUGE#" (as TextSplit splits it); nothing for
// any other count, and the whole description is then its source.
std::optional<StoredTranslation> StoredTranslationOf(const Text& description);

}  // namespace cb
