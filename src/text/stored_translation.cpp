#include "text/stored_translation.h"

#include <cstddef>

#include "text/char_walk.h"

namespace cb {

std::optional<StoredTranslationView> StoredTranslationViewOf(std::string_view description) {
  // The pieces as TextSplit cuts them: a separator is found only at a
  // character's start, and a trailing one adds no empty piece.
  constexpr std::string_view kSeparator = "#FUGE#";
  std::string_view pieces[2];
  std::size_t count = 0, start = 0;
  for (;;) {
    const std::size_t at =
        char_walk::FindAligned(description, start, description.size(), kSeparator, false);
    if (at == std::string_view::npos) break;
    if (count == 2) return std::nullopt;
    pieces[count++] = description.substr(start, at - start);
    start = at + kSeparator.size();
  }
  if (start < description.size()) {
    if (count == 2) return std::nullopt;
    pieces[count++] = description.substr(start);
  }
  if (count != 2) return std::nullopt;
  return StoredTranslationView{pieces[0], pieces[1]};
}

std::optional<StoredTranslation> StoredTranslationOf(const Text& description) {
  const std::optional<StoredTranslationView> pieces = StoredTranslationViewOf(description.view());
  if (!pieces) return std::nullopt;
  return StoredTranslation{Text(pieces->source), Text(pieces->translation)};
}

}  // namespace cb
