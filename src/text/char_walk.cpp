#include "text/char_walk.h"

#include <algorithm>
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

namespace {

// The first byte from 0x80 up in s[from, to), or to. ASCII is skipped 32 and
// 8 bytes at a time.
std::size_t AsciiRunEnd(std::string_view s, std::size_t from, std::size_t to) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t p = from;
  while (to - p >= 32) {
    std::uint64_t words[4];
    std::memcpy(words, s.data() + p, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) break;
    p += 32;
  }
  while (to - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + p, sizeof word);
    if (word & kHighBits) break;
    p += 8;
  }
  while (p < to && !IsLeadByte(s[p])) ++p;
  return p;
}

}  // namespace

std::size_t WalkTo(std::string_view s, std::size_t p, std::size_t target) {
  while (p < target) {
    p = AsciiRunEnd(s, p, target);
    if (p < target) p += CharLength(s, p);
  }
  return p;
}

namespace {

std::size_t FindExact(std::string_view s, std::size_t p, std::size_t end, std::string_view sought) {
  const std::string_view range = s.substr(0, end);
  // s[p, clean) is known to hold no lead byte, so a raw match inside it is a
  // character start; the check runs ahead of the matches to stay cheap on
  // ASCII text with many near misses.
  std::size_t clean = p;
  while (end - p >= sought.size()) {
    const std::size_t q = range.find(sought, p);
    if (q == std::string_view::npos) return q;
    if (q > clean) {
      clean = AsciiRunEnd(s, clean, std::min(s.size(), q + (q - p) + 512));
      if (clean < q) {
        // Walk the characters from the lead byte: does the walk land on q
        // or on the byte after it (q being a second byte)?
        p = WalkTo(s, clean, q);
        clean = p;
        if (p != q) continue;
      }
    }
    return IsDangling(s, q) ? std::string_view::npos : q;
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
