#include "search/search_index.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "search/fold.h"
#include "search/match.h"
#include "search/query.h"
#include "text/char_walk.h"

namespace cb::search {

using ReceivedCards = std::array<std::shared_ptr<const FoldedText>, kCardsPerRole>;
// Each card's state as last told, kUntold when never.
using ToldStates = std::array<std::uint8_t, kCardsPerRole>;

struct SearchIndex::Snapshot {
  struct Slot {
    std::shared_ptr<const RoleBlock> block;
    std::shared_ptr<const ReceivedCards> received;
    std::shared_ptr<const ToldStates> told;
  };
  std::vector<Slot> slots;
};

namespace {

// Name and title matches rank before description matches, whole words
// before parts of words, and cards listed for their state alone last.
constexpr int kNameWhole = 0, kNamePart = 1, kDescriptionWhole = 2, kStateOnly = 4, kNoTier = 5;
constexpr int kTiers = 5;

constexpr std::uint8_t kUntold = 0xFF;

constexpr std::size_t kSnippetBefore = 40;
constexpr std::size_t kSnippetAfter = 80;
// How far back a character start is looked for before a cheaper guess.
constexpr std::size_t kStartLookBack = 1024;

// A word's place in one field.
struct Place {
  int tier = kNoTier;
  MatchField field = MatchField::kName;
  FieldView view;
  std::size_t position = 0;  // in view.folded
  std::size_t length = 0;
};

struct Hit : Place {
  int role = 0;
  int card = 0;
  // For a name: the best description match of another word, if any.
  Place described;
};

// The best place of the word in one field, as a place of the field's class
// (tierWhole for a whole word, one more for a part).
void Consider(Place& best, const FieldView& view, const std::string& word, MatchField field,
              int tierWhole) {
  if (view.folded.size() < word.size() || best.tier <= tierWhole) return;
  const WordMatch m = FindWord(view.folded, word);
  if (m.position == kNoMatch) return;
  const int tier = m.whole ? tierWhole : tierWhole + 1;
  if (tier < best.tier) best = Place{tier, field, view, m.position, word.size()};
}

// The first character start at or after x, given that known (> x) is one.
std::size_t CharStartFrom(std::string_view text, std::size_t x, std::size_t known) {
  if (x == 0) return 0;
  std::size_t q = x;
  while (q > 0 && x - q < kStartLookBack && char_walk::IsLeadByte(text[q - 1])) --q;
  if (q == 0 || !char_walk::IsLeadByte(text[q - 1])) return (x - q) % 2 == 0 ? x : x + 1;
  // A very long run of two-byte characters: pair them off from known
  // instead, or begin after the last byte that ends a character for sure.
  std::size_t y = known;
  while (y > x && char_walk::IsLeadByte(text[y - 1])) --y;
  return y == x ? x + (known - x) % 2 : y;
}

// The text's bytes from a character start on to at most `limit`, ending
// with a whole character at or after `end`, control characters shown as
// spaces.
Text SnippetText(std::string_view text, std::size_t start, std::size_t end, std::size_t limit) {
  std::size_t stop = end;
  limit = std::min(text.size(), limit);
  while (stop < limit) {
    const std::size_t next = stop + (char_walk::IsLeadByte(text[stop]) ? 2 : 1);
    if (next > limit) break;
    stop = next;
  }
  std::string bytes(text.substr(start, stop - start));
  // Second bytes are never below 0x40, so every such byte is a control character.
  for (char& c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return Text(std::move(bytes));
}

// The snippet around folded [position, position + length) of the field.
void FillSnippet(SearchRow& row, const Place& place) {
  const std::string_view text = place.view.text;
  std::size_t begin = place.position, end = place.position + place.length;
  if (text.size() != place.view.folded.size()) {
    begin = UnfoldedOffset(text, begin);
    end = UnfoldedOffset(text, end);
  }
  const std::size_t start =
      CharStartFrom(text, begin > kSnippetBefore ? begin - kSnippetBefore : 0, begin);
  row.snippet = SnippetText(text, start, end, end + kSnippetAfter);
  row.matchOffset = static_cast<int>(begin - start);
  row.matchLength = static_cast<int>(end - begin);
}

// The description card 1..16 shows: the translation received for it, else
// the one stored behind its English, else the English.
std::string_view ShownDescription(const RoleBlock& block, const FoldedText* received, int card) {
  std::string_view shown = received ? received->View().text : std::string_view();
  if (shown.empty()) shown = block.Card(card, CardField::kStoredTranslation).text;
  if (shown.empty()) shown = block.Card(card, CardField::kSource).text;
  return shown;
}

// A name's row shows how its description begins, nothing marked.
void FillOpening(SearchRow& row, std::string_view description) {
  row.snippet = SnippetText(description, 0, 0, kSnippetBefore + kSnippetAfter);
  row.matchOffset = 0;
  row.matchLength = 0;
}

bool Allows(WordScope scope, WordScope field) { return scope == WordScope::kAny || scope == field; }

// The card's state code as searched: as told, else its file's; kUntold for
// an empty description nobody told of.
std::uint8_t StateCode(const RoleBlock* block, const ToldStates* told, int card) {
  if (told && (*told)[card - 1] != kUntold) return (*told)[card - 1];
  if (!block) return kUntold;
  if (block->HasStoredTranslation(card)) return static_cast<std::uint8_t>(CardState::kStored);
  if (block->Card(card, CardField::kSource).text.empty()) return kUntold;
  return static_cast<std::uint8_t>(CardState::kNeverAsked);
}

// A query word as the search applies it.
struct Term {
  const QueryWord* word = nullptr;
  PairSet pairs;
  bool text = false;       // not a state word
  bool positive = false;   // a text word that must match
  bool titleable = false;  // may match a role's title
  bool titleOnly = false;  // a text word that must match the title ("r:")
  bool inNames = false, inDescriptions = false;
  std::size_t groupEnd = 0;  // one past the last term of its OR group
};

std::vector<Term> TermsOf(const std::vector<QueryWord>& words) {
  std::vector<Term> terms(words.size());
  std::size_t start = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const QueryWord& word = words[w];
    Term& term = terms[w];
    term.word = &word;
    term.text = word.scope != WordScope::kState;
    term.positive = term.text && !word.excluded;
    term.titleable = Allows(word.scope, WordScope::kRoleTitle);
    term.titleOnly = term.positive && word.scope == WordScope::kRoleTitle;
    term.inNames = Allows(word.scope, WordScope::kName);
    term.inDescriptions = Allows(word.scope, WordScope::kDescription);
    if (term.text) term.pairs.Add(word.folded);
    if (!word.orPrevious) start = w;
    for (std::size_t k = start; k <= w; ++k) terms[k].groupEnd = w + 1;
  }
  return terms;
}

// One card's fields as the words are looked for in them.
struct CardFields {
  FieldView name, source, stored;
  const FoldedText* received = nullptr;
};

// Whether the text word occurs anywhere in the card's fields its scope
// allows; mayHold: whether the block's fields can hold it at all.
bool InFields(const CardFields& card, const Term& term, bool mayHold) {
  const std::string& w = term.word->folded;
  if (mayHold) {
    if (term.inNames && FindFirst(card.name.folded, w) != kNoMatch) return true;
    if (term.inDescriptions &&
        (FindFirst(card.source.folded, w) != kNoMatch || FindFirst(card.stored.folded, w) != kNoMatch))
      return true;
  }
  return term.inDescriptions && card.received && FindFirst(card.received->View().folded, w) != kNoMatch;
}

bool StateHolds(const QueryWord& word, CardStates state) {
  return ((word.states & state) != 0) != word.excluded;
}

// Whether the card matches the query, found the cheapest way: each word's
// first occurrence, nothing ranked.
bool MatchesAtAll(const std::vector<Term>& terms, const std::vector<std::size_t>& groups,
                  const CardFields& card, CardStates state, const std::vector<char>& mayHold,
                  const std::vector<char>& inTitle) {
  bool fieldHit = false, stateListed = false;
  for (const std::size_t g : groups) {
    bool holds = false;
    for (std::size_t w = g; w < terms[g].groupEnd; ++w) {
      const Term& term = terms[w];
      const bool titled = inTitle[w] != 0;
      if (!term.text) {
        const bool ok = StateHolds(*term.word, state);
        holds |= ok;
        stateListed |= ok && !term.word->excluded;
      } else if (term.positive) {
        const bool in = InFields(card, term, mayHold[w]);
        fieldHit |= in;
        holds |= in || titled;
      } else {
        holds |= !titled && !InFields(card, term, mayHold[w]);
      }
      if (holds && (fieldHit || stateListed)) break;
    }
    if (!holds) return false;
  }
  return fieldHit || stateListed;
}

// Tells the slot's card its state.
template <typename Slot>
void TellState(Slot& slot, int card, CardState state) {
  auto told = std::make_shared<ToldStates>();
  if (slot.told) {
    *told = *slot.told;
  } else {
    told->fill(kUntold);
  }
  (*told)[card - 1] = static_cast<std::uint8_t>(state);
  slot.told = std::move(told);
}

// Applies change to a copy of the role's slot, made if missing, and makes
// the copy current.
template <typename SnapshotType, typename Change>
void ChangeSlot(std::mutex& mutex, std::shared_ptr<const SnapshotType>& snapshot, int role, Change change) {
  std::lock_guard lock(mutex);
  auto next = std::make_shared<SnapshotType>(*snapshot);
  if (next->slots.size() <= static_cast<std::size_t>(role)) next->slots.resize(role + 1);
  change(next->slots[static_cast<std::size_t>(role)]);
  snapshot = std::move(next);
}

}  // namespace

SearchIndex::SearchIndex() : snapshot_(std::make_shared<const Snapshot>()) {}
SearchIndex::~SearchIndex() = default;

std::shared_ptr<const SearchIndex::Snapshot> SearchIndex::Current() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

void SearchIndex::SetRole(int role, RoleBlock block) {
  if (role < 0) return;
  auto made = std::make_shared<const RoleBlock>(std::move(block));
  ChangeSlot(mutex_, snapshot_, role, [&made](Snapshot::Slot& slot) { slot.block = std::move(made); });
}

// One copy of the table for the whole piece: a role at a time would copy it
// once a role, which for thousands of roles grows with their square.
void SearchIndex::SetRoles(int first, std::vector<RoleBlock> blocks) {
  if (first < 0 || blocks.empty()) return;
  std::vector<std::shared_ptr<const RoleBlock>> made;
  made.reserve(blocks.size());
  for (RoleBlock& block : blocks) made.push_back(std::make_shared<const RoleBlock>(std::move(block)));
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<Snapshot>(*snapshot_);
  const std::size_t end = static_cast<std::size_t>(first) + made.size();
  if (next->slots.size() < end) next->slots.resize(end);
  for (std::size_t k = 0; k < made.size(); ++k) next->slots[first + k].block = std::move(made[k]);
  snapshot_ = std::move(next);
}

void SearchIndex::TakeFrom(const SearchIndex& other, const std::vector<int>& fromOld) {
  const auto taken = other.Current();
  auto next = std::make_shared<Snapshot>();
  next->slots.resize(fromOld.size());
  const auto& old = taken->slots;
  for (std::size_t k = 0; k < fromOld.size(); ++k) {
    const int from = fromOld[k];
    if (from >= 0 && static_cast<std::size_t>(from) < old.size()) next->slots[k] = old[static_cast<std::size_t>(from)];
  }
  std::lock_guard lock(mutex_);
  snapshot_ = std::move(next);
}

void SearchIndex::SetReceivedTranslation(int role, int card, const Text& translation, CardState state) {
  if (role < 0 || card < 1 || card > kCardsPerRole) return;
  std::shared_ptr<const FoldedText> made;
  if (!translation.empty()) made = std::make_shared<const FoldedText>(translation.view());
  ChangeSlot(mutex_, snapshot_, role, [&](Snapshot::Slot& slot) {
    auto cards = slot.received ? std::make_shared<ReceivedCards>(*slot.received)
                               : std::make_shared<ReceivedCards>();
    (*cards)[card - 1] = std::move(made);
    slot.received = std::move(cards);
    if (!translation.empty()) TellState(slot, card, state);
  });
}

void SearchIndex::SetCardState(int role, int card, CardState state) {
  if (role < 0 || card < 1 || card > kCardsPerRole) return;
  ChangeSlot(mutex_, snapshot_, role, [&](Snapshot::Slot& slot) { TellState(slot, card, state); });
}

std::optional<CardState> SearchIndex::CardStateOf(int role, int card) const {
  const auto snapshot = Current();
  if (role < 0 || role >= static_cast<int>(snapshot->slots.size()) || card < 1 || card > kCardsPerRole)
    return std::nullopt;
  const Snapshot::Slot& slot = snapshot->slots[static_cast<std::size_t>(role)];
  const std::uint8_t code = StateCode(slot.block.get(), slot.told.get(), card);
  if (code == kUntold) return std::nullopt;
  return static_cast<CardState>(code);
}

Text SearchIndex::CardName(int role, int card) const {
  const auto snapshot = Current();
  if (role < 0 || role >= static_cast<int>(snapshot->slots.size()) || card < 1 || card > kCardsPerRole)
    return {};
  const auto& block = snapshot->slots[static_cast<std::size_t>(role)].block;
  return block ? Text(block->Card(card, CardField::kName).text) : Text();
}

Text SearchIndex::CardDescription(int role, int card) const {
  const auto snapshot = Current();
  if (role < 0 || role >= static_cast<int>(snapshot->slots.size()) || card < 1 || card > kCardsPerRole)
    return {};
  const auto& slot = snapshot->slots[static_cast<std::size_t>(role)];
  if (!slot.block) return {};
  const FoldedText* received = slot.received ? (*slot.received)[static_cast<std::size_t>(card - 1)].get() : nullptr;
  return Text(ShownDescription(*slot.block, received, card));
}

std::size_t SearchIndex::HeldBytes() const {
  const auto snapshot = Current();
  std::size_t total = sizeof *this + sizeof *snapshot +
                      snapshot->slots.capacity() * sizeof(Snapshot::Slot);
  for (const auto& slot : snapshot->slots) {
    if (slot.block) total += slot.block->HeldBytes();
    if (slot.told) total += sizeof(ToldStates);
    if (!slot.received) continue;
    total += sizeof(ReceivedCards);
    for (const auto& text : *slot.received) {
      if (text) total += text->HeldBytes();
    }
  }
  return total;
}

std::vector<SearchRow> SearchIndex::Search(const Text& query, int limit) const {
  return Run(query, limit, -1).rows;
}

SearchResult SearchIndex::Find(const Text& query, int limit, int countLimit) const {
  return Run(query, limit, std::max(0, countLimit));
}

// countLimit: below 0, nothing is counted and the search ends as soon as
// its rows are known.
SearchResult SearchIndex::Run(const Text& query, int limit, int countLimit) const {
  SearchResult result;
  const std::vector<QueryWord> words = ParseQuery(query);
  if (words.empty() || (limit <= 0 && countLimit < 0)) return result;
  const auto snapshot = Current();
  const auto wanted = static_cast<std::size_t>(std::max(limit, 0));

  // Hits arrive in role and card order, so each tier's list is already in
  // its final order; once the tiers up to some tier hold enough rows, hits
  // of that tier or worse can no longer be shown.
  std::array<std::vector<Hit>, kTiers> tiers;
  int useful = wanted == 0 ? 0 : kTiers;
  auto keep = [&](const Hit& hit) {
    if (hit.tier >= useful) return;
    tiers[hit.tier].push_back(hit);
    std::size_t kept = 0;
    for (int t = 0; t < useful; ++t) {
      kept += tiers[t].size();
      if (kept >= wanted) {
        useful = t;
        break;
      }
    }
  };
  // Counting goes on past the rows shown until it has more than countLimit.
  bool counting = countLimit >= 0;
  auto count = [&](int& counter) {
    if (!counting) return;
    if (result.cards + result.roles == countLimit) {
      result.more = true;
      counting = false;
      return;
    }
    ++counter;
  };

  const std::vector<Term> terms = TermsOf(words);
  const std::size_t n = terms.size();
  // Where each OR group starts, those without a word that must match first:
  // an exclusion or a state is cheap to check and often leaves a card out
  // before its descriptions are read.
  std::vector<std::size_t> groups;
  for (std::size_t g = 0; g < n; g = terms[g].groupEnd) groups.push_back(g);
  std::stable_partition(groups.begin(), groups.end(), [&terms](std::size_t g) {
    return std::none_of(terms.begin() + g, terms.begin() + terms[g].groupEnd,
                        [](const Term& t) { return t.positive; });
  });
  const bool anyState = std::any_of(terms.begin(), terms.end(), [](const Term& t) { return !t.text; });
  std::vector<char> titled(n);  // whether word w is in the role's title
  std::vector<Place> wordHits(n);
  std::vector<char> mayHold(n);
  for (int r = 0; r < static_cast<int>(snapshot->slots.size()) && (useful > 0 || counting); ++r) {
    const auto& slot = snapshot->slots[r];
    if (!slot.block) continue;
    const RoleBlock& block = *slot.block;
    const FieldView title = block.Title();
    int titleTier = kNoTier;
    for (std::size_t w = 0; w < n; ++w) {
      WordMatch m;
      if (terms[w].text && terms[w].titleable && title.folded.size() >= words[w].folded.size()) {
        m = FindWord(title.folded, words[w].folded);
      }
      titled[w] = m.position != kNoMatch;
      if (terms[w].positive && titled[w]) titleTier = std::min(titleTier, m.whole ? kNameWhole : kNamePart);
    }
    // A group that no card of the role can satisfy leaves the role out; one
    // the title alone satisfies keeps the role's own row.
    bool roleOut = false;
    bool roleRow = titleTier != kNoTier;
    for (std::size_t g = 0; g < n && !roleOut; g = terms[g].groupEnd) {
      bool cardsMay = false, titleHolds = false;
      for (std::size_t w = g; w < terms[g].groupEnd; ++w) {
        const Term& term = terms[w];
        cardsMay |= term.word->excluded ? !titled[w] : !(term.titleOnly && !titled[w]);
        titleHolds |= term.word->excluded ? !titled[w] : term.positive && titled[w];
      }
      roleOut = !cardsMay;
      roleRow = roleRow && titleHolds;
    }
    if (roleOut) continue;
    if (roleRow) {
      count(result.roles);
      keep(Hit{{titleTier, MatchField::kRoleTitle, title, 0, 0}, r, 0, {}});
    }

    for (int c = 1; c <= kCardsPerRole && (useful > 0 || counting); ++c) {
      const FoldedText* received = slot.received ? (*slot.received)[c - 1].get() : nullptr;
      const std::uint8_t code = anyState ? StateCode(&block, slot.told.get(), c) : kUntold;
      const CardStates state = code == kUntold ? 0 : StateBit(static_cast<CardState>(code));
      // A word whose byte pairs the card lacks can only match the received
      // translation or the title; a group none of whose words can hold
      // leaves the card out unread.
      const PairSet& pairs = block.CardPairs(c);
      bool possible = true;
      for (std::size_t g = 0; g < n && possible; g = terms[g].groupEnd) {
        possible = false;
        for (std::size_t w = g; w < terms[g].groupEnd; ++w) {
          const Term& term = terms[w];
          // A state word's pairs are empty: it may hold any text.
          mayHold[w] = pairs.Holds(term.pairs);
          possible |= term.positive ? mayHold[w] || received || titled[w]
                      : term.text   ? !titled[w]
                                    : StateHolds(*term.word, state);
        }
      }
      if (!possible) continue;
      const CardFields card{block.Card(c, CardField::kName), block.Card(c, CardField::kSource),
                            block.Card(c, CardField::kStoredTranslation), received};
      if (useful == 0) {
        if (MatchesAtAll(terms, groups, card, state, mayHold, titled)) count(result.cards);
        continue;
      }
      // Names next: they are short, and once only name rows can still be
      // shown they alone decide whether the descriptions need reading.
      Place best;
      for (std::size_t w = 0; w < n; ++w) {
        wordHits[w] = Place{};
        if (mayHold[w] && terms[w].positive && terms[w].inNames) {
          Consider(wordHits[w], card.name, words[w].folded, MatchField::kName, kNameWhole);
        }
        if (wordHits[w].tier < best.tier) best = wordHits[w];
      }
      if (useful <= kDescriptionWhole && best.tier >= useful) {
        if (counting && MatchesAtAll(terms, groups, card, state, mayHold, titled)) count(result.cards);
        continue;
      }
      Place described;
      bool matched = true, stateListed = false;
      for (std::size_t k = 0; k < groups.size() && matched; ++k) {
        const std::size_t g = groups[k];
        bool holds = false;
        for (std::size_t w = g; w < terms[g].groupEnd; ++w) {
          const Term& term = terms[w];
          if (!term.text) {
            const bool ok = StateHolds(words[w], state);
            holds |= ok;
            stateListed |= ok && !words[w].excluded;
          } else if (term.positive) {
            Place& hit = wordHits[w];
            if (hit.tier == kNoTier && term.inDescriptions) {
              if (mayHold[w]) {
                Consider(hit, card.source, words[w].folded, MatchField::kSource, kDescriptionWhole);
                Consider(hit, card.stored, words[w].folded, MatchField::kStoredTranslation,
                         kDescriptionWhole);
              }
              if (received) {
                Consider(hit, received->View(), words[w].folded, MatchField::kReceivedTranslation,
                         kDescriptionWhole);
              }
            }
            if (hit.tier < best.tier) best = hit;
            if (hit.tier >= kDescriptionWhole && hit.tier < described.tier) described = hit;
            holds |= hit.tier != kNoTier || titled[w];
          } else {
            holds |= !titled[w] && !InFields(card, term, mayHold[w]);
          }
          // The rest of an OR group can no longer lift the card's rank.
          if (holds && best.tier <= kDescriptionWhole) break;
        }
        matched = holds;
      }
      if (!matched || (best.tier == kNoTier && !stateListed)) continue;
      count(result.cards);
      if (best.tier == kNoTier) best = Place{kStateOnly, MatchField::kState, {}, 0, 0};
      keep(Hit{best, r, c, described});
    }
  }

  for (const auto& tier : tiers) {
    for (const Hit& hit : tier) {
      if (result.rows.size() == wanted) return result;
      SearchRow row;
      row.role = hit.role;
      row.card = hit.card;
      row.field = hit.field;
      row.wholeWord = hit.tier < kStateOnly && hit.tier % 2 == 0;
      if (hit.tier >= kDescriptionWhole && hit.tier < kStateOnly) {
        FillSnippet(row, hit);
      } else if (hit.card > 0 && hit.tier < kDescriptionWhole && hit.described.tier != kNoTier) {
        FillSnippet(row, hit.described);
      } else if (hit.card > 0) {
        // The description the card shows: the translation received for it,
        // else the one stored behind its English, else the English.
        const Snapshot::Slot& slot = snapshot->slots[static_cast<std::size_t>(hit.role)];
        const FoldedText* received = slot.received ? (*slot.received)[hit.card - 1].get() : nullptr;
        FillOpening(row, ShownDescription(*slot.block, received, hit.card));
      }
      result.rows.push_back(std::move(row));
    }
  }
  return result;
}

}  // namespace cb::search
