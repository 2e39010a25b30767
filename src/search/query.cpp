#include "search/query.h"

#include <string_view>

#include "search/fold.h"

namespace cb::search {
namespace {

inline bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The length of the space at i (1 or 2), 0 when none begins there.
std::size_t SpaceAt(std::string_view s, std::size_t i) {
  if (s[i] == ' ') return 1;
  return s.substr(i, 2) == "\xA1\xA1" ? 2 : 0;
}

WordScope ScopeOf(char letter) {
  switch (letter) {
    case 'n': case 'N': return WordScope::kName;
    case 'd': case 'D': return WordScope::kDescription;
    case 'r': case 'R': return WordScope::kRoleTitle;
    default: return WordScope::kAny;
  }
}

}  // namespace

std::vector<QueryWord> ParseQuery(const Text& query) {
  const std::string_view s = query.view();
  std::vector<QueryWord> words;
  std::size_t i = 0;
  while (i < s.size()) {
    if (const std::size_t space = SpaceAt(s, i)) {
      i += space;
      continue;
    }
    QueryWord word;
    if (i + 1 < s.size() && s[i + 1] == ':' && ScopeOf(s[i]) != WordScope::kAny) {
      word.scope = ScopeOf(s[i]);
      i += 2;
    }
    std::string raw;
    bool quoted = false;
    while (i < s.size()) {
      if (s[i] == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && SpaceAt(s, i) != 0) break;
      if (!IsHigh(s[i])) {
        raw += s[i++];
      } else if (i + 1 < s.size()) {
        raw.append(s.substr(i, 2));
        i += 2;
      } else {
        ++i;  // half a character cannot match anything whole
      }
    }
    word.folded = FoldForSearch(raw);
    if (!word.folded.empty()) words.push_back(std::move(word));
  }
  return words;
}

}  // namespace cb::search
