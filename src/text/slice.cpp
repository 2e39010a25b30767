/*
 * Byte-counting slices of a Text. Each function first rejects a non-positive count or position,
 * then converts it to size_t and lets std::string_view::substr clamp the length to what remains.
 */
#include "text/slice.h"

#include <algorithm>
#include <string_view>

namespace cb {

int TextLength(const Text& text) { return static_cast<int>(text.size()); }

Text TextLeft(const Text& text, int count) {
  if (count <= 0) return Text();
  return Text(text.view().substr(0, static_cast<std::size_t>(count)));
}

Text TextRight(const Text& text, int count) {
  if (count <= 0) return Text();
  // min keeps size - n from wrapping below zero when count exceeds the length.
  const std::size_t n = std::min(static_cast<std::size_t>(count), text.size());
  return Text(text.view().substr(text.size() - n));
}

Text TextMid(const Text& text, int start, int count) {
  if (start < 1 || count <= 0) return Text();
  const std::size_t offset = static_cast<std::size_t>(start) - 1;
  // An offset beyond the size would make substr throw, so it returns empty first.
  if (offset >= text.size()) return Text();
  return Text(text.view().substr(offset, static_cast<std::size_t>(count)));
}

}  // namespace cb
