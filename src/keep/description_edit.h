// A description file's bytes with a new Chinese translation stored behind
// "#FUGE#", composed so that the card panel reads back exactly the source
// and the translation given.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace cb {

// The English source a description file holds (936, the file read as
// ReadCardText reads a card file: 936, or UTF-8 beyond doubt): its first
// piece when it splits into exactly two around "#FUGE#", else its whole text
// (up to a zero byte, as the card panel reads it).
Text DescriptionSource(const Bytes& file);

// The translation stored in the file: the second of exactly two pieces;
// empty for any other count.
Text StoredTranslationIn(const Bytes& file);

struct ComposedDescription {
  // The new file bytes; nothing when refused.
  std::optional<Bytes> bytes;
  // Why it was refused (936), empty otherwise.
  Text reason;
};

// The file bytes holding `translation` as its stored translation: the
// source (the whole file when it holds one piece, the first piece byte for
// byte when it holds two) + "#FUGE#" + translation, in the file's own
// encoding: a UTF-8 file (with or without its mark) gets the translation in
// UTF-8 and keeps its mark. Refused: an empty file or
// translation, a file with a zero byte or of three or more pieces, a source
// or translation holding "#FUGE#", and anything that would not read back as
// exactly these two pieces in the same encoding.
ComposedDescription ComposeDescription(const Bytes& file, const Text& translation);

struct Translation936 {
  // The translation in code page 936; nothing when refused.
  std::optional<Text> text;
  // The characters 936 cannot hold, each once, in order of appearance.
  std::vector<char32_t> unrepresentable;
  // Why it was refused (936, naming the characters as U+XXXX), empty otherwise.
  Text reason;
};

// A translation typed in the window (UTF-16) or read from a PO file
// (UTF-8) in code page 936; refused, naming the characters, when 936 cannot
// hold one of them as it is (a best-fit stand-in such as "2" for "²" counts
// as not held), so nothing is written that would read back differently.
Translation936 TranslationFromUtf16(std::u16string_view units);
Translation936 TranslationFromUtf8(std::string_view utf8);

}  // namespace cb
