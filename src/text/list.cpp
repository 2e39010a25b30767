/*
 * Implements the TextList operations on its item vector, turning 1-based positions into vector
 * indices.
 */
#include "text/list.h"

#include <algorithm>
#include <climits>

#include "text/fatal.h"

namespace cb {

int ListCount(const TextList& list) {
  // Clamps, so a list longer than INT_MAX reports INT_MAX instead of a wrapped value.
  return static_cast<int>(std::min<std::size_t>(list.size(), INT_MAX));
}

const Text& ListItem(const TextList& list, int position) {
  CheckIndex(position, static_cast<long long>(list.size()));
  // CheckIndex stops on anything outside 1..size, so this index is in range.
  return list.items()[static_cast<std::size_t>(position) - 1];
}

void ListAppend(TextList& list, const Text& text) { list.items().push_back(text); }

void ListInsert(TextList& list, int position, const Text& text) {
  if (position < 1 || static_cast<std::size_t>(position) > list.size() + 1) return;
  auto& items = list.items();
  items.insert(items.begin() + (position - 1), text);
}

}  // namespace cb
