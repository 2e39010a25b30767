/*
 * Tests that StoredTranslationOf and StoredTranslationViewOf accept a description only when it
 * splits into exactly two pieces, as TextSplit would split it, and that both return the same
 * pieces. The view results are also checked to point into the description's own bytes.
 */
#include "text/stored_translation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace cb {
namespace {

TEST(StoredTranslationOf, OnlyExactlyTwoPiecesAroundTheSeparator) {
  struct Case {
    const char* label;
    std::string description;
    std::optional<std::pair<std::string, std::string>> stored;
  };
  const Case cases[] = {
      {"source and translation", "Draw.#FUGE#\xB3\xE9\xC5\xC6", {{"Draw.", "\xB3\xE9\xC5\xC6"}}},
      {"separator first", "#FUGE#zh", {{"", "zh"}}},
      {"a trailing separator makes no piece", "en#FUGE#zh#FUGE#", {{"en", "zh"}}},
      {"two in a row at the end", "en#FUGE##FUGE#", {{"en", ""}}},
      {"separator last", "en#FUGE#", std::nullopt},
      {"three pieces", "a#FUGE#b#FUGE#c", std::nullopt},
      {"no separator", "Deal 3 damage.\r\n", std::nullopt},
      {"empty", "", std::nullopt},
      // The "#" after the lead byte 0x80 is that character's second byte.
      {"separator begun inside a character", "en\x80#FUGE#zh", std::nullopt},
      {"separator after a whole character", "\xB3\xE9#FUGE#zh", {{"\xB3\xE9", "zh"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<StoredTranslation> got = StoredTranslationOf(Text(c.description));
    // ASSERT rather than EXPECT, because the later lines dereference got and views and need both
    // to hold a value whenever a stored pair is expected.
    ASSERT_EQ(got.has_value(), c.stored.has_value());
    const std::optional<StoredTranslationView> views = StoredTranslationViewOf(c.description);
    ASSERT_EQ(views.has_value(), c.stored.has_value());
    if (!got) continue;
    EXPECT_EQ(got->source, Text(c.stored->first));
    EXPECT_EQ(got->translation, Text(c.stored->second));
    // The views cut the same pieces out of the description itself.
    EXPECT_EQ(views->source, c.stored->first);
    EXPECT_EQ(views->translation, c.stored->second);
    // Slicing the description at the translation view's offset gives back the same bytes only when
    // the view points into the description's own storage.
    const std::string_view whole = c.description;
    EXPECT_EQ(whole.substr(views->translation.data() - whole.data(), views->translation.size()),
              views->translation);
  }
}

}  // namespace
}  // namespace cb
