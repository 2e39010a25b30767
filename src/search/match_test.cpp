#include "search/match.h"

#include <gtest/gtest.h>

#include <string>

namespace cb::search {
namespace {

struct MatchCase {
  std::string text;
  std::string word;
  std::size_t position;
  bool whole;
};

template <std::size_t N>
void ExpectMatches(const MatchCase (&cases)[N]) {
  for (const MatchCase& c : cases) {
    const WordMatch m = FindWord(c.text, c.word);
    EXPECT_EQ(m.position, c.position) << c.text.size() << " bytes, word " << c.word;
    if (m.position != kNoMatch) {
      EXPECT_EQ(m.whole, c.whole) << c.text.size() << " bytes, word " << c.word;
    }
  }
}

TEST(FindWord, WholeWordsBeforeParts) {
  const MatchCase cases[] = {
      {"fireball then fire", "fire", 14, true},
      {"fireball", "fire", 0, false},
      {"a fire.", "fire", 2, true},
      {"sapphire", "fire", kNoMatch, false},
      {"x1fire", "fire", 2, false},
      {"deal 2 damage", "deal 2", 0, true},
      {"deal 20", "deal 2", 0, false},
      {"fire-ball", "fire", 0, true},
      // Chinese neighbours are boundaries, and a Chinese word is whole anywhere.
      {"\xBB\xF0" "fire\xC7\xF2", "fire", 2, true},
      {"\xBB\xF0\xC7\xF2\xCA\xF5", "\xC7\xF2", 2, true},
      {"a\xC7\xF2" "b", "\xC7\xF2", 1, true},
      // The word's own non-alphanumeric edge needs no boundary.
      {"x+1", "+1", 1, true},
  };
  ExpectMatches(cases);
}

// GBK second bytes may equal ASCII letters (0x40..0x7E) or lead bytes
// (0x80..0xFE); a match never begins on one.
TEST(FindWord, NeverStartsInsideATwoByteCharacter) {
  const MatchCase cases[] = {
      {"\x81" "a", "a", kNoMatch, false},
      {"\x81" "bc", "bc", kNoMatch, false},
      {"\x81" "bc bc", "bc", 4, true},
      {"\x81" "aa", "a", 2, true},  // the second byte 'a' is no letter neighbour
      {"\xB0\xB0\xB0", "\xB0\xB0", 0, true},
      {"x\xB0\xB0\xB0\xB0", "\xB0\xB0", 1, true},
      {"\xC7\xF2\xC7\xF2", "\xF2\xC7", kNoMatch, false},
      {"\xC7\xF2\xC7\xF2\xF2\xC7", "\xF2\xC7", 4, true},
      // A word ending in a two-byte character whose second byte is a letter.
      {"a\x81" "a\x81\x81" "a", "\x81" "a", 1, true},
      // After a long run of two-byte characters, the parity still holds.
      {std::string(1000, '\xB0') + "\xB0" "zz" + "\xB0" "zzz", "zz", 1005, true},
      {std::string(1000, '\xB0') + "zz", "zz", 1000, true},
  };
  ExpectMatches(cases);
}

// The first occurrence at a character start, whole or part.
TEST(FindFirst, TakesTheFirstOccurrenceAtACharacterStart) {
  const struct {
    std::string text, word;
    std::size_t position;
  } cases[] = {
      {"fireball then fire", "fire", 0},
      {"sapphire", "fire", kNoMatch},
      {"\x81" "a", "a", kNoMatch},
      {"\x81" "bc bc", "bc", 4},
      {"\xC7\xF2\xC7\xF2\xF2\xC7", "\xF2\xC7", 4},
      {"x\xB0\xB0\xB0\xB0", "\xB0\xB0", 1},
      {std::string(1000, '\xB0') + "\xB0" "zz", "zz", kNoMatch},
      {std::string(1000, '\xB0') + "zz", "zz", 1000},
      {"ab", "abc", kNoMatch},
  };
  for (const auto& c : cases) EXPECT_EQ(FindFirst(c.text, c.word), c.position) << c.word;
}

}  // namespace
}  // namespace cb::search
