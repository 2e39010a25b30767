// Character walking over code-page-936 bytes, shared by the text operations:
// a byte from 0x80 up leads a two-byte character whatever byte follows it.
#pragma once

#include <cstddef>
#include <string_view>

namespace cb::char_walk {

inline bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

inline char FoldAsciiCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The length of the character that begins at p (2 for a lead byte, even a
// dangling one, so that stepping past the end is visible to the caller).
inline std::size_t CharLength(std::string_view s, std::size_t p) { return IsLeadByte(s[p]) ? 2 : 1; }

// True when the byte at p is a lead byte with nothing after it.
inline bool IsDangling(std::string_view s, std::size_t p) {
  return p + 1 == s.size() && IsLeadByte(s[p]);
}

// Compares n bytes; with ignoreCase A-Z are folded onto a-z byte by byte.
bool SpanEquals(const char* a, const char* b, std::size_t n, bool ignoreCase);

// Steps whole characters from the character start p until the position is
// target or more, and returns it (target or target + 1). Runs of ASCII are
// skipped several bytes at a time.
std::size_t WalkTo(std::string_view s, std::size_t p, std::size_t target);

// The first character start from p (itself taken as a character start) at
// which sought matches within s[0, end), or npos. A dangling lead byte ends
// the search. sought must not be empty.
std::size_t FindAligned(std::string_view s, std::size_t p, std::size_t end,
                        std::string_view sought, bool ignoreCase);

}  // namespace cb::char_walk
