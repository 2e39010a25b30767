// A description file's text: its English source, and, behind "#FUGE#", the
// Chinese translation stored with it. The card panel shows it and the search
// indexes it by this one rule.
#pragma once

#include <optional>
#include <string_view>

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

// The same two pieces as views into `description`, for a reader that keeps
// its own copy of them anyway and need not hold a second one meanwhile.
struct StoredTranslationView {
  std::string_view source;
  std::string_view translation;
};
std::optional<StoredTranslationView> StoredTranslationViewOf(std::string_view description);

}  // namespace cb
