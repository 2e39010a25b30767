// The query language: words separated by spaces (0x20 or 0xA1 0xA1), all of
// which must match. "n:" before a word limits it to card names, "d:" to
// descriptions, "r:" to role titles (either letter case); double quotes keep
// spaces inside a word ("fire ball", d:"deal 2"). A quote left open runs to
// the end of the query.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

namespace cb::search {

enum class WordScope { kAny, kName, kDescription, kRoleTitle };

struct QueryWord {
  WordScope scope = WordScope::kAny;
  std::string folded;  // FoldForSearch of the word's characters, never empty

  friend bool operator==(const QueryWord&, const QueryWord&) = default;
};

// The words of the query in their order; words left empty (a bare prefix,
// "") are dropped, and so is a lead byte the query ends on.
std::vector<QueryWord> ParseQuery(const Text& query);

}  // namespace cb::search
