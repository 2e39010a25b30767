#include "text/char_walk.h"

#include <cstdint>
#include <cstring>

namespace cb::char_walk {

bool SpanEquals(const char* a, const char* b, std::size_t n, bool ignoreCase) {
  if (!ignoreCase) return std::memcmp(a, b, n) == 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
  }
  return true;
}

std::size_t WalkTo(std::string_view s, std::size_t p, std::size_t target) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (p < target) {
    while (target - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + p, sizeof word);
      if (word & kHighBits) break;
      p += 8;
    }
    if (p >= target) break;
    p += CharLength(s, p);
  }
  return p;
}

namespace {

std::size_t FindExact(std::string_view s, std::size_t p, std::size_t end, std::string_view sought) {
  const std::string_view range = s.substr(0, end);
  while (end - p >= sought.size()) {
    // Let the library find the next raw occurrence, then check that the
    // character walk lands on it rather than on the byte after it.
    const std::size_t q = range.find(sought, p);
    if (q == std::string_view::npos) return q;
    p = WalkTo(s, p, q);
    if (p == q) return IsDangling(s, q) ? std::string_view::npos : q;
    // q was the second byte of a character; p is the character after it.
  }
  return std::string_view::npos;
}

std::size_t FindFolded(std::string_view s, std::size_t p, std::size_t end, std::string_view sought) {
  const std::size_t n = sought.size();
  while (p < end && end - p >= n) {
    if (IsDangling(s, p)) break;
    if (SpanEquals(s.data() + p, sought.data(), n, true)) return p;
    p += CharLength(s, p);
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t FindAligned(std::string_view s, std::size_t p, std::size_t end,
                        std::string_view sought, bool ignoreCase) {
  if (p > end) return std::string_view::npos;
  return ignoreCase ? FindFolded(s, p, end, sought) : FindExact(s, p, end, sought);
}

}  // namespace cb::char_walk
