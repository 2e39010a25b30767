// The search on arbitrary bytes: folding is idempotent and its measures
// agree with it; query words are folded and never empty; a word found in a
// text really is there at a character start, and the first such place (the
// first whole-word one when there is one); every row's snippet is a stretch
// of its field, begins at a character start and holds its match.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "search/fold.h"
#include "search/match.h"
#include "search/query.h"
#include "search/role_block.h"
#include "search/search_index.h"

namespace {

using cb::fuzz::Check;

// Marks each offset where a character begins, reading a byte from 0x80 up as the lead of two
// bytes. The end is marked too, so a match may end there: "a\xC1\xC2b" gives starts at 0, 1, 3 and
// 4.
std::vector<bool> CharStarts(std::string_view text) {
  std::vector<bool> starts(text.size() + 1, false);
  for (std::size_t at = 0; at < text.size();) {
    starts[at] = true;
    at += static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
  }
  starts[text.size()] = true;
  return starts;
}

// Bytes from 0x80 up never count, so a two-byte character always ends a word.
bool AsciiWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether the occurrence at [at, at + length) touches no ASCII letter or
// digit beyond its edges with one of its own.
bool Whole(std::string_view text, const std::vector<bool>& starts, std::size_t at,
           std::size_t length) {
  // lastStart ends on the last character's first byte, so `last` is a lead byte when that
  // character has two bytes.
  std::size_t lastStart = at;
  for (std::size_t i = at; i < at + length; i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1)
    lastStart = i;
  const char first = text[at], last = text[lastStart];
  // The byte before counts only when it is itself a character start. In "\x81ab" the 'a' is the
  // second byte of a character, so "b" found at 2 is still whole.
  if (AsciiWordByte(first) && at > 0 && starts[at - 1] && AsciiWordByte(text[at - 1])) return false;
  const std::size_t end = at + length;
  if (AsciiWordByte(last) && end < text.size() && AsciiWordByte(text[end])) return false;
  return true;
}

// Finds the expected place by trying every character start in turn and compares it with FindWord.
// kNoMatch stands when the word is nowhere.
void CheckFindWord(std::string_view text, std::string_view word) {
  using namespace cb::search;
  const cb::search::WordMatch match = FindWord(text, word);
  const std::vector<bool> starts = CharStarts(text);
  std::size_t first = kNoMatch, firstWhole = kNoMatch;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (!starts[at] || text.substr(at, word.size()) != word) continue;
    if (first == kNoMatch) first = at;
    if (firstWhole == kNoMatch && Whole(text, starts, at, word.size())) firstWhole = at;
  }
  const std::size_t expected = firstWhole != kNoMatch ? firstWhole : first;
  Check(match.position == expected, "the first whole-word place, else the first place");
  // whole is compared only when there is a place that could be whole or not.
  if (expected != kNoMatch) Check(match.whole == (firstWhole != kNoMatch), "whole as it is");
}

// Each byte below 0x20 reads as a space, the form a snippet is sought in. The length is kept, so
// offsets in it are offsets in the field.
std::string ShownAsSnippet(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  using namespace cb::search;
  FuzzedDataProvider input(data, size);
  const std::string query = input.ConsumeRandomLengthString(48);
  const std::string title = input.ConsumeRandomLengthString(32);
  RoleCards cards;
  for (CardTexts& card : cards) {
    card.name = Text(input.ConsumeRandomLengthString(32));
    card.description = Text(input.ConsumeRandomLengthString(300));
  }

  // Query and title are taken raw, before any folding.
  for (const std::string_view text : {std::string_view(query), std::string_view(title)}) {
    const std::string folded = FoldForSearch(text);
    Check(FoldForSearch(folded) == folded, "folding is idempotent");
    Check(FoldedSize(text) == folded.size(), "the folded size is the folded text's");
    Check(FoldsToItself(text) == (folded == text), "folds to itself exactly when unchanged");
    std::string appended = "x";
    AppendFoldedForSearch(appended, text);
    Check(appended == "x" + folded, "appending folds alike");
    Check(UnfoldedOffset(text, folded.size()) == text.size(), "the folded end maps to the end");
    std::size_t previous = 0;
    // Every folded offset maps to a raw offset that never goes back, stays within the text and is
    // never below the folded one, so folding never lengthens a prefix.
    for (std::size_t at = 0; at <= folded.size(); ++at) {
      const std::size_t back = UnfoldedOffset(text, at);
      Check(back >= previous && back <= text.size() && back >= at, "offsets map forwards");
      previous = back;
    }
  }

  const std::vector<QueryWord> words = ParseQuery(Text(query));
  for (const QueryWord& word : words) {
    Check(!word.folded.empty(), "no empty word");
    Check(FoldForSearch(word.folded) == word.folded, "words are folded");
    for (const CardTexts& card : cards) {
      // Both texts are folded first, the form the words are matched in.
      CheckFindWord(FoldForSearch(card.description.view()), word.folded);
      CheckFindWord(FoldForSearch(card.name.view()), word.folded);
    }
  }

  SearchIndex index;
  // One role at index 0, so every row must name it.
  index.SetRole(0, RoleBlock(Text(title), cards));
  const std::vector<SearchRow> rows = index.Search(Text(query), 50);
  Check(rows.size() <= 50, "no more rows than the limit");
  Check(!words.empty() || rows.empty(), "a query without words finds nothing");
  for (const SearchRow& row : rows) {
    // Card 0 is allowed. Such rows have no card field to check and are skipped.
    Check(row.role == 0 && row.card >= 0 && row.card <= kCardsPerRole, "rows of the role held");
    if (row.card == 0) continue;
    Check(row.matchOffset >= 0 && row.matchLength >= 0 &&
              static_cast<std::size_t>(row.matchOffset + row.matchLength) <= row.snippet.view().size(),
          "the match lies inside its snippet");
    const Text& description = cards[static_cast<std::size_t>(row.card - 1)].description;
    std::string_view field = description.view();
    if (row.field == MatchField::kSource || row.field == MatchField::kStoredTranslation) {
      // The block is rebuilt from the same inputs to get the split source or stored translation.
      const RoleBlock block(Text(title), cards);
      field = block.Card(row.card, row.field == MatchField::kSource ? CardField::kSource
                                                                    : CardField::kStoredTranslation)
                  .text;
      const std::string shown = ShownAsSnippet(field);
      const std::vector<bool> starts = CharStarts(field);
      bool placed = false;
      // Every occurrence of the snippet in the shown field is tried until one puts the snippet,
      // the match and its end at character starts, with a match that folds to something. A snippet
      // found at 4 with match offset 3 and length 2 places the match at bytes 7 to 9.
      for (std::size_t at = shown.find(row.snippet.view()); at != std::string::npos && !placed;
           at = shown.find(row.snippet.view(), at + 1)) {
        const std::size_t match = at + static_cast<std::size_t>(row.matchOffset);
        const std::size_t matchEnd = match + static_cast<std::size_t>(row.matchLength);
        placed = starts[at] && starts[match] && starts[matchEnd] &&
                 FoldedSize(field.substr(match, matchEnd - match)) > 0;
      }
      Check(placed, "a description's snippet is a stretch of it from a character start");
    } else if (row.field == MatchField::kName) {
      // Name rows carry no match offset or length.
      Check(row.matchOffset == 0 && row.matchLength == 0, "a name's row marks nothing");
    }
  }
  return 0;
}
