// Finding a folded query word inside a folded text, whole characters only.
#pragma once

#include <cstddef>
#include <string_view>

namespace cb::search {

inline constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

struct WordMatch {
  std::size_t position = kNoMatch;  // byte offset in the folded text
  bool whole = false;
};

// The first whole-word occurrence of word in text, else the first occurrence,
// counting only occurrences that begin at a character start (a byte from
// 0x80 up leads a two-byte character). An occurrence is part-word when an
// ASCII letter or digit at its edge touches another one outside it; a
// two-byte neighbour (Chinese has no spaces) is always a boundary. Both
// arguments are folded (FoldForSearch); word is not empty and holds whole
// characters.
WordMatch FindWord(std::string_view text, std::string_view word);

// The first occurrence of word in text that begins at a character start,
// whole or not, else kNoMatch: whether the word is there at all, which
// ends at the first one. Arguments as for FindWord.
std::size_t FindFirst(std::string_view text, std::string_view word);

}  // namespace cb::search
