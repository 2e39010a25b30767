// Reading a card's name or description file whichever editor wrote it: the
// program's own files are code page 936, but Notepad and most Linux editors
// save UTF-8, with or without a byte-order mark. A file is read as UTF-8
// only when its bytes leave no doubt, since many short 936 texts are valid
// UTF-8 by chance (two-character names such as "毛驴" are).
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace cb {

enum class CardTextEncoding {
  Gbk,      // code page 936 (and plain ASCII)
  Utf8,     // UTF-8 without a byte-order mark
  Utf8Bom,  // UTF-8 behind the mark EF BB BF
};

struct DecodedCardText {
  Text text;  // the file's text in 936, as the program keeps every text
  CardTextEncoding encoding = CardTextEncoding::Gbk;
  // For a UTF-8 file, its text as UTF-8 (without the mark): a translation is
  // asked for from it, and a file written back keeps it.
  std::string utf8;
};

// Which bytes count as UTF-8 without a mark (the measurement tool compares them).
enum class Utf8Rule {
  // Well-formed UTF-8 with at least one character beyond ASCII.
  AnyMultiByte,
  // Well-formed, and every character beyond ASCII a Han character U+4E00..U+9FFF.
  HanOnly,
  // Well-formed, every character beyond ASCII a Han character or the
  // punctuation Chinese text uses (U+2000..U+206F, U+3000..U+303F,
  // U+FF00..U+FFEF), and at least one Han character.
  HanAndPunctuation,
  // HanAndPunctuation with every Han character one of GB2312's 6763: a 936
  // text that happens to be valid UTF-8 reads as rare characters.
  CommonHanAndPunctuation,
};

// The rule ReadCardText applies: the narrowest, the one that misread none of
// the 936 texts measured (tools/card_text_misreads_main.cpp).
inline constexpr Utf8Rule kCardTextUtf8Rule = Utf8Rule::CommonHanAndPunctuation;

// True when `bytes` satisfy `rule`.
bool MatchesUtf8Rule(std::string_view bytes, Utf8Rule rule);

// The text of a card file: behind a UTF-8 byte-order mark, UTF-8 (the mark
// dropped); without one, UTF-8 when kCardTextUtf8Rule holds; otherwise 936
// as it is. Every text ends before the file's first zero byte; characters
// 936 cannot hold become "?" in `text` and stay whole in `utf8`.
DecodedCardText ReadCardText(const Bytes& fileBytes);

// The bytes of a card file holding `text` (936) in `encoding`: the text
// itself, its UTF-8 form, or that behind the mark.
Bytes CardTextFileBytes(const Text& text, CardTextEncoding encoding);

// The bytes of the file `decoded` came from, as it was read: a UTF-8 file
// from its UTF-8 text, so that nothing 936 lacks is lost.
Bytes CardTextFileBytes(const DecodedCardText& decoded);

}  // namespace cb
