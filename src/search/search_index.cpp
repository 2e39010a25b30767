#include "search/search_index.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "search/fold.h"
#include "search/match.h"
#include "search/query.h"

namespace cb::search {

using ReceivedCards = std::array<std::shared_ptr<const FoldedText>, kCardsPerRole>;

struct SearchIndex::Snapshot {
  struct Slot {
    std::shared_ptr<const RoleBlock> block;
    std::shared_ptr<const ReceivedCards> received;
  };
  std::vector<Slot> slots;
};

namespace {

// Name and title matches rank before description matches, whole words
// before parts of words.
constexpr int kNameWhole = 0, kNamePart = 1, kDescriptionWhole = 2, kNoTier = 4;
constexpr int kTiers = 4;

constexpr std::size_t kSnippetBefore = 40;
constexpr std::size_t kSnippetAfter = 80;
// How far back a character start is looked for before a cheaper guess.
constexpr std::size_t kStartLookBack = 1024;

struct Hit {
  int tier = kNoTier;
  MatchField field = MatchField::kName;
  FieldView view;
  std::size_t position = 0;  // in view.folded
  std::size_t length = 0;
  int role = 0;
  int card = 0;
};

inline bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The best place of the word in one field, as a hit of the field's class
// (tierWhole for a whole word, one more for a part).
void Consider(Hit& best, const FieldView& view, const std::string& word, MatchField field,
              int tierWhole) {
  if (view.folded.size() < word.size() || best.tier <= tierWhole) return;
  const WordMatch m = FindWord(view.folded, word);
  if (m.position == kNoMatch) return;
  const int tier = m.whole ? tierWhole : tierWhole + 1;
  if (tier < best.tier) best = Hit{tier, field, view, m.position, word.size()};
}

// The first character start at or after x, given that known (> x) is one.
std::size_t CharStartFrom(std::string_view text, std::size_t x, std::size_t known) {
  if (x == 0) return 0;
  std::size_t q = x;
  while (q > 0 && x - q < kStartLookBack && IsHigh(text[q - 1])) --q;
  if (q == 0 || !IsHigh(text[q - 1])) return (x - q) % 2 == 0 ? x : x + 1;
  // A very long run of two-byte characters: pair them off from known
  // instead, or begin after the last byte that ends a character for sure.
  std::size_t y = known;
  while (y > x && IsHigh(text[y - 1])) --y;
  return y == x ? x + (known - x) % 2 : y;
}

// The text's bytes from a character start on to at most `limit`, ending
// with a whole character at or after `end`, control characters shown as
// spaces.
Text SnippetText(std::string_view text, std::size_t start, std::size_t end, std::size_t limit) {
  std::size_t stop = end;
  limit = std::min(text.size(), limit);
  while (stop < limit) {
    const std::size_t next = stop + (IsHigh(text[stop]) ? 2 : 1);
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
void FillSnippet(SearchRow& row, const Hit& hit) {
  const std::string_view text = hit.view.text;
  std::size_t begin = hit.position, end = hit.position + hit.length;
  if (text.size() != hit.view.folded.size()) {
    begin = UnfoldedOffset(text, begin);
    end = UnfoldedOffset(text, end);
  }
  const std::size_t start =
      CharStartFrom(text, begin > kSnippetBefore ? begin - kSnippetBefore : 0, begin);
  row.snippet = SnippetText(text, start, end, end + kSnippetAfter);
  row.matchOffset = static_cast<int>(begin - start);
  row.matchLength = static_cast<int>(end - begin);
}

// A name's row shows how its description begins, nothing marked.
void FillOpening(SearchRow& row, std::string_view description) {
  row.snippet = SnippetText(description, 0, 0, kSnippetBefore + kSnippetAfter);
  row.matchOffset = 0;
  row.matchLength = 0;
}

bool Allows(WordScope scope, WordScope field) { return scope == WordScope::kAny || scope == field; }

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
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<Snapshot>(*snapshot_);
  if (next->slots.size() <= static_cast<std::size_t>(role)) next->slots.resize(role + 1);
  next->slots[role].block = std::move(made);
  snapshot_ = std::move(next);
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

void SearchIndex::SetReceivedTranslation(int role, int card, const Text& translation) {
  if (role < 0 || card < 1 || card > kCardsPerRole) return;
  std::shared_ptr<const FoldedText> made;
  if (!translation.empty()) made = std::make_shared<const FoldedText>(translation.view());
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<Snapshot>(*snapshot_);
  if (next->slots.size() <= static_cast<std::size_t>(role)) next->slots.resize(role + 1);
  auto& received = next->slots[role].received;
  auto cards = received ? std::make_shared<ReceivedCards>(*received) : std::make_shared<ReceivedCards>();
  (*cards)[card - 1] = std::move(made);
  received = std::move(cards);
  snapshot_ = std::move(next);
}

Text SearchIndex::CardName(int role, int card) const {
  const auto snapshot = Current();
  if (role < 0 || role >= static_cast<int>(snapshot->slots.size()) || card < 1 || card > kCardsPerRole)
    return {};
  const auto& block = snapshot->slots[static_cast<std::size_t>(role)].block;
  return block ? Text(block->Card(card, CardField::kName).text) : Text();
}

std::size_t SearchIndex::HeldBytes() const {
  const auto snapshot = Current();
  std::size_t total = sizeof *this + sizeof *snapshot +
                      snapshot->slots.capacity() * sizeof(Snapshot::Slot);
  for (const auto& slot : snapshot->slots) {
    if (slot.block) total += slot.block->HeldBytes();
    if (!slot.received) continue;
    total += sizeof(ReceivedCards);
    for (const auto& text : *slot.received) {
      if (text) total += text->HeldBytes();
    }
  }
  return total;
}

std::vector<SearchRow> SearchIndex::Search(const Text& query, int limit) const {
  const std::vector<QueryWord> words = ParseQuery(query);
  if (words.empty() || limit <= 0) return {};
  const auto snapshot = Current();
  const auto wanted = static_cast<std::size_t>(limit);

  // Hits arrive in role and card order, so each tier's list is already in
  // its final order; once the tiers up to some tier hold enough rows, hits
  // of that tier or worse can no longer be shown.
  std::array<std::vector<Hit>, kTiers> tiers;
  int useful = kTiers;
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

  const bool roleRowsPossible = std::all_of(words.begin(), words.end(), [](const QueryWord& w) {
    return Allows(w.scope, WordScope::kRoleTitle);
  });
  std::vector<WordMatch> titleMatches(words.size());
  std::vector<Hit> wordHits(words.size());
  std::vector<PairSet> wordPairs(words.size());
  std::vector<char> mayHold(words.size());
  for (std::size_t w = 0; w < words.size(); ++w) wordPairs[w].Add(words[w].folded);
  for (int r = 0; r < static_cast<int>(snapshot->slots.size()) && useful > 0; ++r) {
    const auto& slot = snapshot->slots[r];
    if (!slot.block) continue;
    const RoleBlock& block = *slot.block;
    const FieldView title = block.Title();
    bool titleRequiredMissing = false;
    bool allInTitle = roleRowsPossible;
    int titleTier = kNoTier;
    for (std::size_t w = 0; w < words.size(); ++w) {
      titleMatches[w] = {};
      if (!Allows(words[w].scope, WordScope::kRoleTitle) || title.folded.size() < words[w].folded.size()) {
        allInTitle = false;
      } else {
        titleMatches[w] = FindWord(title.folded, words[w].folded);
      }
      const bool found = titleMatches[w].position != kNoMatch;
      if (words[w].scope == WordScope::kRoleTitle && !found) titleRequiredMissing = true;
      if (!found) allInTitle = false;
      if (found) titleTier = std::min(titleTier, titleMatches[w].whole ? kNameWhole : kNamePart);
    }
    if (titleRequiredMissing) continue;
    if (allInTitle) keep(Hit{titleTier, MatchField::kRoleTitle, title, 0, 0, r, 0});

    for (int c = 1; c <= kCardsPerRole && useful > 0; ++c) {
      const FoldedText* received = slot.received ? (*slot.received)[c - 1].get() : nullptr;
      // A word whose byte pairs the card lacks can only match the received
      // translation or the title; without those the card is out unread.
      const PairSet& pairs = block.CardPairs(c);
      bool possible = true;
      for (std::size_t w = 0; w < words.size() && possible; ++w) {
        mayHold[w] = pairs.Holds(wordPairs[w]);
        possible = mayHold[w] || received || titleMatches[w].position != kNoMatch;
      }
      if (!possible) continue;
      const FieldView name = block.Card(c, CardField::kName);
      const FieldView source = block.Card(c, CardField::kSource);
      const FieldView stored = block.Card(c, CardField::kStoredTranslation);
      // Names next: they are short, and once only name rows can still be
      // shown they alone decide whether the descriptions need reading.
      Hit best;
      for (std::size_t w = 0; w < words.size(); ++w) {
        wordHits[w] = Hit{};
        if (mayHold[w] && Allows(words[w].scope, WordScope::kName)) {
          Consider(wordHits[w], name, words[w].folded, MatchField::kName, kNameWhole);
        }
        if (wordHits[w].tier < best.tier) best = wordHits[w];
      }
      if (useful <= kDescriptionWhole && best.tier >= useful) continue;
      bool matched = true;
      for (std::size_t w = 0; w < words.size() && matched; ++w) {
        Hit& hit = wordHits[w];
        if (hit.tier == kNoTier && Allows(words[w].scope, WordScope::kDescription)) {
          if (mayHold[w]) {
            Consider(hit, source, words[w].folded, MatchField::kSource, kDescriptionWhole);
            Consider(hit, stored, words[w].folded, MatchField::kStoredTranslation, kDescriptionWhole);
          }
          if (received) {
            Consider(hit, received->View(), words[w].folded, MatchField::kReceivedTranslation,
                     kDescriptionWhole);
          }
        }
        if (hit.tier < best.tier) best = hit;
        matched = hit.tier != kNoTier || titleMatches[w].position != kNoMatch;
      }
      if (!matched || best.tier == kNoTier) continue;
      best.role = r;
      best.card = c;
      keep(best);
    }
  }

  std::vector<SearchRow> rows;
  for (const auto& tier : tiers) {
    for (const Hit& hit : tier) {
      if (rows.size() == wanted) return rows;
      SearchRow row;
      row.role = hit.role;
      row.card = hit.card;
      row.field = hit.field;
      row.wholeWord = hit.tier % 2 == 0;
      if (hit.tier >= kDescriptionWhole) {
        FillSnippet(row, hit);
      } else if (hit.card > 0) {
        // The description the card shows: the translation received for it,
        // else the one stored behind its English, else the English.
        const Snapshot::Slot& slot = snapshot->slots[static_cast<std::size_t>(hit.role)];
        const FoldedText* received = slot.received ? (*slot.received)[hit.card - 1].get() : nullptr;
        std::string_view shown = received ? received->View().text : std::string_view();
        if (shown.empty()) shown = slot.block->Card(hit.card, CardField::kStoredTranslation).text;
        if (shown.empty()) shown = slot.block->Card(hit.card, CardField::kSource).text;
        FillOpening(row, shown);
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

}  // namespace cb::search
