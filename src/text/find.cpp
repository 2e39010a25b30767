/*
 * Implements both searches on FindAligned, mapping 1-based int positions to 0-based byte offsets
 * and back. The backward search scans forward over a shortened range and keeps the last hit.
 */
#include "text/find.h"

#include <string_view>

#include "text/char_walk.h"

namespace cb {
namespace {

using char_walk::FindAligned;
constexpr std::size_t kNone = std::string_view::npos;

// max(start - 1, 0) without overflowing at INT_MIN.
std::size_t OffsetOf(int start) { return start <= 1 ? 0 : static_cast<std::size_t>(start) - 1; }

int PositionOf(std::size_t index) { return index == kNone ? -1 : static_cast<int>(index) + 1; }

}  // namespace

int TextFind(const Text& text, const Text& sought, std::optional<int> start, bool ignoreCase) {
  const std::size_t begin = start ? OffsetOf(*start) : 0;
  // This check comes before the empty-sought case, so an empty sought text still gives -1 in an
  // empty text or past the end.
  if (begin >= text.size()) return -1;
  if (sought.empty()) return 1;
  return PositionOf(FindAligned(text.view(), begin, text.size(), sought.view(), ignoreCase));
}

int TextFindBackward(const Text& text, const Text& sought, std::optional<int> start,
                     bool ignoreCase) {
  std::size_t end = text.size();
  if (start) {
    const std::size_t b = OffsetOf(*start);
    if (b == 0) return -1;
    // Matches must end by offset start - 1. For example, start 6 in "abcabc" gives end 5, leaving
    // only the match at 1.
    if (b < end) end = b;
  }
  if (end == 0) return -1;
  if (sought.empty()) return 1;
  // The last of the forward matches: overlapping ones count.
  const std::string_view s = text.view();
  std::size_t last = kNone;
  for (std::size_t p = FindAligned(s, 0, end, sought.view(), ignoreCase); p != kNone;
       p = FindAligned(s, p + char_walk::CharLength(s, p), end, sought.view(), ignoreCase)) {
    last = p;
  }
  return PositionOf(last);
}

}  // namespace cb
