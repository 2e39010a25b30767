/*
 * ParseQuery walks the query once, left to right: spaces are skipped, a bar or a standalone
 * capital "OR" only sets a pending-OR flag, and anything else starts one word. A word is an
 * optional minus, an optional one-letter scope prefix, then bytes up to an unquoted space or bar,
 * with quotes toggling and a doubled quote inside quotes giving one quote. The raw bytes are
 * folded, and an unscoped, unquoted word whose folded form equals a folded state name becomes a
 * state word. Empty plain words are dropped, and the pending OR goes only to a word kept after
 * another kept word.
 */
#include "search/query.h"

#include <string_view>

#include "search/fold.h"
#include "text/char_walk.h"
#include "text/local.h"

namespace cb::search {
namespace {

// The length of the space at i (1 or 2), 0 when none begins there.
std::size_t SpaceAt(std::string_view s, std::size_t i) {
  // Callers only pass i below s.size(); substr clamps at the end, so a lead byte in the last
  // position gives a one-byte view and no match.
  if (s[i] == ' ') return 1;
  return s.substr(i, 2) == "\xA1\xA1" ? 2 : 0;
}

// The length of "|" or the full-width "｜" at i, 0 when neither.
std::size_t BarAt(std::string_view s, std::size_t i) {
  if (s[i] == '|') return 1;
  return s.substr(i, 2) == "\xA3\xFC" ? 2 : 0;
}

// The length of "-" or the full-width "－" at i, 0 when neither.
std::size_t MinusAt(std::string_view s, std::size_t i) {
  if (s[i] == '-') return 1;
  return s.substr(i, 2) == "\xA3\xAD" ? 2 : 0;
}

// Whether a word ends before i: the end of the query, a space or a bar.
bool WordEndsAt(std::string_view s, std::size_t i) {
  // Also true at i == s.size(), so "OR" or "-" at the very end counts as standing alone.
  return i >= s.size() || SpaceAt(s, i) != 0 || BarAt(s, i) != 0;
}

// Only these letters, followed by ':', make a prefix; kAny tells ParseQuery there is none, so
// "x:y" stays a plain word.
WordScope ScopeOf(char letter) {
  switch (letter) {
    case 'n': case 'N': return WordScope::kName;
    case 'd': case 'D': return WordScope::kDescription;
    case 'r': case 'R': return WordScope::kRoleTitle;
    default: return WordScope::kAny;
  }
}

// The states a folded, unquoted word names, 0 when it names none.
CardStates StatesNamedBy(std::string_view folded) {
  // Built once, on first use, from the folded names, so the comparison below ignores letter case
  // ("IS:Stored"). Each name gets a second entry with its first colon swapped for the full-width
  // one.
  static const std::vector<std::pair<std::string, CardStates>> kFolded = [] {
    std::vector<std::pair<std::string, CardStates>> all;
    const std::string halfColon = ":", fullColon = "\xA3\xBA";
    for (const StateWordName& name : StateWordNames()) {
      const std::string word = FoldForSearch(name.word.view());
      all.emplace_back(word, name.states);
      const std::size_t colon = word.find(':');
      all.emplace_back(word.substr(0, colon) + fullColon + word.substr(colon + 1), name.states);
    }
    return all;
  }();
  // A linear scan of 24 entries: 6 words, in 2 languages, each with 2 colons.
  for (const auto& [word, states] : kFolded) {
    if (word == folded) return states;
  }
  return 0;
}

}  // namespace

const std::vector<StateWordName>& StateWordNames() {
  static const std::vector<StateWordName> kNames = [] {
    const struct {
      const char* english;
      const char* chinese;
      CardStates states;
    } kWords[] = {
        {"stored", "已存", StateBit(CardState::kStored)},
        {"received", "已译", StateBit(CardState::kReceived)},
        {"remembered", "记住", StateBit(CardState::kRemembered)},
        {"pending", "待译", StateBit(CardState::kPending)},
        {"failed", "失败", StateBit(CardState::kFailed)},
        {"untranslated", "未译", kUntranslatedStates},
    };
    std::vector<StateWordName> names;
    // English names come first and Chinese names second, each in the order of kWords.
    for (const auto& w : kWords) names.push_back({Text(std::string("is:") + w.english), w.states});
    for (const auto& w : kWords) names.push_back({LocalText(std::string("状态:") + w.chinese), w.states});
    return names;
  }();
  return kNames;
}

std::vector<QueryWord> ParseQuery(const Text& query) {
  const std::string_view s = query.view();
  std::vector<QueryWord> words;
  // A dropped word (a lone "-", an empty quote) does not clear this, so "a OR \"\" OR b" still
  // joins b to a.
  bool orBefore = false;  // an OR since the last word kept
  std::size_t i = 0;
  while (i < s.size()) {
    if (const std::size_t space = SpaceAt(s, i)) {
      i += space;
      continue;
    }
    if (const std::size_t bar = BarAt(s, i)) {
      orBefore = true;
      i += bar;
      continue;
    }
    // "ORx" or a lowercase "or" fails this test and is read as an ordinary word.
    if (s.substr(i, 2) == "OR" && WordEndsAt(s, i + 2)) {
      orBefore = true;
      i += 2;
      continue;
    }
    QueryWord word;
    if (const std::size_t minus = MinusAt(s, i)) {
      i += minus;
      // A lone minus is skipped before any word is made, so it neither becomes a word nor uses up
      // a pending OR.
      if (WordEndsAt(s, i)) continue;
      word.excluded = true;
    }
    // Checked only at the word's first byte after any minus: "nd:y" has 'd' where the colon would
    // be, and in "\"n:x\"" the first byte is a quote, so neither takes a scope.
    if (i + 1 < s.size() && s[i + 1] == ':' && ScopeOf(s[i]) != WordScope::kAny) {
      word.scope = ScopeOf(s[i]);
      i += 2;
    }
    std::string raw;
    bool quoted = false, anyQuote = false;
    while (i < s.size()) {
      if (s[i] == '"') {
        anyQuote = true;
        // Only inside quotes; outside them, "" just opens and closes an empty quote.
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          raw += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && (SpaceAt(s, i) != 0 || BarAt(s, i) != 0)) break;
      // A lead byte always takes the next byte with it, even a space or a quote, so "\xB0 x" reads
      // as one word.
      if (!char_walk::IsLeadByte(s[i])) {
        raw += s[i++];
      } else if (i + 1 < s.size()) {
        raw.append(s.substr(i, 2));
        i += 2;
      } else {
        ++i;  // half a character cannot match anything whole
      }
    }
    word.folded = FoldForSearch(raw);
    // Any quote anywhere in the word keeps it plain, even when it spells a state name.
    if (word.scope == WordScope::kAny && !anyQuote) {
      if (const CardStates states = StatesNamedBy(word.folded)) {
        word.scope = WordScope::kState;
        word.states = states;
        word.folded.clear();
      }
    }
    // A state word is kept with folded empty; a plain word that folds to nothing is dropped.
    if (word.folded.empty() && word.scope != WordScope::kState) continue;
    // The !words.empty() test drops an OR that has no kept word before it ("OR a").
    word.orPrevious = orBefore && !words.empty();
    orBefore = false;
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace cb::search
