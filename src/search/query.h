// The query language: words separated by spaces (0x20 or 0xA1 0xA1), all of
// which must match. "n:" before a word limits it to card names, "d:" to
// descriptions, "r:" to role titles (either letter case); double quotes keep
// spaces inside a word ("fire ball", d:"deal 2"), and inside them a doubled
// quote stands for one ("say ""hi"""). A quote left open runs to the end of
// the query.
//
// A card's state is a word of its own: "is:" or "状态:" ("状态：") and a
// state's name, unquoted (StateWordNames). A word led by "-" (or "－") must
// not match; a lone "-" is ignored. "OR" (in capitals, alone) or "|" (or
// "｜", spaces around it optional) between two words lets either match: OR
// binds the words next to it, so "a b OR c d" means a, b or c, and d. An
// "OR" or "|" with no word on one side is ignored.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "search/card_state.h"

namespace cb::search {

enum class WordScope { kAny, kName, kDescription, kRoleTitle, kState };

struct QueryWord {
  WordScope scope = WordScope::kAny;
  // FoldForSearch of the word's characters: never empty, except for a
  // state word, which has its states instead.
  std::string folded;
  bool excluded = false;    // led by "-": must not match
  bool orPrevious = false;  // joined by OR to the word before it
  CardStates states = 0;    // a state word's states

  friend bool operator==(const QueryWord&, const QueryWord&) = default;
};

// The words of the query in their order; words left empty (a bare prefix,
// "", a lone "-") are dropped, and so is a lead byte the query ends on. A
// state word whose name is not one of StateWordNames is a plain word.
std::vector<QueryWord> ParseQuery(const Text& query);

// A state word the parser knows, as it is written and what it stands for.
struct StateWordName {
  Text word;  // "is:stored", "状态:已存", ...
  CardStates states = 0;
};

// Every state word in English and in Chinese, the colon half-width; the
// parser takes either letter case and a full-width colon as well.
const std::vector<StateWordName>& StateWordNames();

}  // namespace cb::search
