/*
 * Cuts a text into pieces at a separator that char_walk::FindAligned finds only at character
 * starts, stopping once maximum pieces are collected.
 */
#include "text/split.h"

#include <cstddef>
#include <limits>
#include <string_view>

#include "text/char_walk.h"

namespace cb {

TextList TextSplit(const Text& text, const Text& separator, std::optional<int> maximum) {
  TextList list;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  // A zero or negative maximum becomes a limit of 0, which returns the empty list before any scan.
  if (maximum) limit = *maximum > 0 ? static_cast<std::size_t>(*maximum) : 0;
  if (text.empty() || limit == 0) return list;
  if (separator.empty()) {
    list.items().push_back(text);
    return list;
  }
  std::vector<Text>& pieces = list.items();
  const std::string_view s = text.view();
  const std::string_view sep = separator.view();
  std::size_t pieceStart = 0;
  for (;;) {
    const std::size_t q = char_walk::FindAligned(s, pieceStart, s.size(), sep, false);
    if (q == std::string_view::npos) break;
    pieces.emplace_back(s.substr(pieceStart, q - pieceStart));
    pieceStart = q + sep.size();
    // Checking after each push drops everything past the limit-th separator, e.g. maximum 2 on
    // a,b,c gives a and b.
    if (pieces.size() == limit) return list;
  }
  // A trailing separator adds no empty piece.
  if (pieceStart < s.size()) pieces.emplace_back(s.substr(pieceStart));
  return list;
}

}  // namespace cb
