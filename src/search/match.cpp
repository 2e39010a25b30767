#include "search/match.h"

#include <cstring>

#include "text/char_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cb::search {
namespace {

inline bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Answers "does a character begin here?" for rising positions. A byte below
// 0x80 is a one-byte character or a second byte, so a character begins right
// after it; from there (or from the last known start) the bytes from 0x80 up
// pair off, which makes the answer the parity of that run.
class CharStarts {
 public:
  explicit CharStarts(std::string_view text) : text_(text) {}

  // p must not be below any position asked before.
  bool IsStart(std::size_t p) {
    std::size_t q = p;
    while (q > known_ && char_walk::IsLeadByte(text_[q - 1])) --q;
    const bool start = (p - q) % 2 == 0;
    known_ = start ? p : p - 1;
    return start;
  }

 private:
  std::string_view text_;
  std::size_t known_ = 0;
};

// Calls visit(p) for each p, rising, where the whole word lies at p, until
// visit returns true. Candidates are picked 16 at a time by their first and
// last bytes.
template <typename Visit>
void ForEachOccurrence(std::string_view text, std::string_view word, Visit visit) {
  const std::size_t n = word.size();
  if (text.size() < n) return;
  const std::size_t lastStart = text.size() - n;
  const char* data = text.data();
  auto rest = [&](std::size_t p) {
    return n <= 2 || std::memcmp(data + p + 1, word.data() + 1, n - 2) == 0;
  };
  std::size_t p = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(word.front());
  const __m128i last = _mm_set1_epi8(word.back());
  for (; p + 16 <= lastStart + 1; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + n - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const std::size_t q = p + static_cast<std::size_t>(__builtin_ctz(mask));
      if (rest(q) && visit(q)) return;
      mask &= mask - 1;
    }
  }
#endif
  for (; p <= lastStart; ++p) {
    if (data[p] == word.front() && data[p + n - 1] == word.back() && rest(p) && visit(p)) return;
  }
}

}  // namespace

WordMatch FindWord(std::string_view text, std::string_view word) {
  WordMatch found;
  CharStarts starts(text);
  const bool wordStartsAlnum = IsAsciiAlnum(word.front());
  std::size_t lastChar = 0;
  for (std::size_t i = 0; i < word.size(); i += char_walk::IsLeadByte(word[i]) ? 2 : 1) lastChar = i;
  const bool wordEndsAlnum = IsAsciiAlnum(word[lastChar]);
  ForEachOccurrence(text, word, [&](std::size_t p) {
    bool prevAlnum = false;
    if (p > 0) {
      // One look at the byte before p tells both whether p begins a
      // character and whether a one-byte character precedes it.
      const bool prevStart = starts.IsStart(p - 1);
      if (prevStart && char_walk::IsLeadByte(text[p - 1])) return false;
      prevAlnum = prevStart && IsAsciiAlnum(text[p - 1]);
    }
    const std::size_t end = p + word.size();
    const bool nextAlnum = end < text.size() && IsAsciiAlnum(text[end]);
    const bool whole = !(wordStartsAlnum && prevAlnum) && !(wordEndsAlnum && nextAlnum);
    if (found.position == kNoMatch) found.position = p;
    if (whole) found = WordMatch{p, true};
    return whole;
  });
  return found;
}

std::size_t FindFirst(std::string_view text, std::string_view word) {
  std::size_t found = kNoMatch;
  CharStarts starts(text);
  ForEachOccurrence(text, word, [&](std::size_t p) {
    if (p > 0 && starts.IsStart(p - 1) && char_walk::IsLeadByte(text[p - 1])) return false;
    found = p;
    return true;
  });
  return found;
}

}  // namespace cb::search
