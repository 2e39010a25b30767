#include "text/stored_translation.h"

#include "text/split.h"

namespace cb {

std::optional<StoredTranslation> StoredTranslationOf(const Text& description) {
  TextList pieces = TextSplit(description, Text("#FUGE#"));
  if (pieces.size() != 2) return std::nullopt;
  return StoredTranslation{std::move(pieces.items()[0]), std::move(pieces.items()[1])};
}

}  // namespace cb
