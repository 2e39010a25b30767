// Finding cards of every role by name, description or role title.
//
// Threading: every member may be called from any thread at any time. Role
// blocks are made outside the index (RoleBlock's constructor or
// ReadRoleBlock) and handed over by value; the index keeps an immutable
// snapshot of all it holds and replaces it under a short lock, so a Search
// works on the snapshot it took at its start and sees every SetRole,
// SetReceivedTranslation and SetCardState that returned before it began,
// none partly.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/types.h"
#include "search/card_state.h"
#include "search/role_block.h"

namespace cb::search {

// kState: a card listed for its state alone (its other words matched only
// its role's title, or it has none).
enum class MatchField { kRoleTitle, kName, kSource, kStoredTranslation, kReceivedTranslation, kState };

// One result: a card, or (card 0) a role whose title matches.
struct SearchRow {
  int role = 0;  // index in role order, from 0
  int card = 0;  // 1..16, 0 for a role row
  MatchField field = MatchField::kName;  // where the best match is
  bool wholeWord = false;
  // For a description field: the description around the match, cut at whole
  // characters with control bytes shown as spaces, and the match's 0-based
  // byte offset and length inside it. For a card's name: the same around
  // the best description match of another word of the query if there is
  // one, else how the description the card shows begins (received
  // translation, else stored, else the English), cut the same way, with a
  // match of length 0 at 0; a card listed for its state alone shows that
  // beginning too. Empty for role titles.
  Text snippet;
  int matchOffset = 0;
  int matchLength = 0;

  friend bool operator==(const SearchRow&, const SearchRow&) = default;
};

inline constexpr int kDefaultResultLimit = 200;

// What a search found: its best rows, and how many rows match in all.
struct SearchResult {
  std::vector<SearchRow> rows;
  int cards = 0;       // card rows that match, shown or not
  int roles = 0;       // role rows that match, shown or not
  bool more = false;   // counting stopped: more than cards + roles match
};

class SearchIndex {
 public:
  SearchIndex();
  ~SearchIndex();
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;

  // Adds the role at index role (from 0), or replaces the one there; indexes
  // not yet given a block are skipped by searches.
  void SetRole(int role, RoleBlock block);

  // Adds or replaces the roles at indexes first, first + 1, ... at once.
  void SetRoles(int first, std::vector<RoleBlock> blocks);

  // Holds from now on the roles of `other` in a new order: role k is the
  // one at index fromOld[k] there, with its block and received
  // translations, or an empty slot for -1 (a role to be read); roles not
  // named are left out. What `other` receives later is not seen here.
  void TakeFrom(const SearchIndex& other, const std::vector<int>& fromOld);

  // Keeps translation as the received translation of card 1..16 of the role
  // (which need not have its block yet), replacing an earlier one, and the
  // card's state as `state` (kRemembered for one recalled rather than asked
  // for); the empty text removes the translation and leaves the state.
  // Out-of-range numbers are ignored.
  void SetReceivedTranslation(int role, int card, const Text& translation,
                              CardState state = CardState::kReceived);

  // Tells the state of card 1..16 of the role (which need not have its
  // block yet); it stands until told again. A card never told of has its
  // file's: kStored when its description splits around "#FUGE#", else
  // kNeverAsked, and none at all when its description is empty.
  // Out-of-range numbers are ignored.
  void SetCardState(int role, int card, CardState state);

  // The state that state words find the card by (see SetCardState);
  // nothing for a card without one or one the index knows nothing of.
  std::optional<CardState> CardStateOf(int role, int card) const;

  // At most limit rows for the query (ParseQuery) in this order: name and
  // role-title matches, then description matches; within each, whole-word
  // before part-word; then role order, a role's own row before its cards,
  // then card order. A card row needs every word to match the card (an
  // unprefixed or "r:" word may match its role's title) and at least one to
  // match its name or description, which then rank it by its best match; a
  // role row needs every word to be unprefixed or "r:" and match the title.
  // An empty query gives no rows.
  //
  // With OR and "-" (ParseQuery): a card needs each group of words joined
  // by OR to have one word that holds (an excluded word holds where the
  // same word without "-" would not, the title included), and at least one
  // word that matches its name or description or a state word that holds;
  // the last makes a row of kState, ranked after every description row. A
  // role row needs each group to hold for the title alone (state, "n:" and
  // "d:" words never do, their exclusions always) and one word to match it.
  std::vector<SearchRow> Search(const Text& query, int limit = kDefaultResultLimit) const;

  // Search's rows, and the rows that match counted: exactly up to
  // countLimit (from 0) of them; when more match, counting stops there and
  // says so. Counting up to `limit` costs little more than Search.
  SearchResult Find(const Text& query, int limit = kDefaultResultLimit,
                    int countLimit = kDefaultResultLimit) const;

  // The name of card 1..16 of the role as its file gives it; empty for a
  // role or card the index does not hold.
  Text CardName(int role, int card) const;

  // The description card 1..16 of the role shows, whole: its received
  // translation, else its stored one, else its English; empty for a role or
  // card the index does not hold.
  Text CardDescription(int role, int card) const;

  // Memory the index holds (blocks, received translations and its tables).
  std::size_t HeldBytes() const;

 private:
  struct Snapshot;
  std::shared_ptr<const Snapshot> Current() const;
  SearchResult Run(const Text& query, int limit, int countLimit) const;

  mutable std::mutex mutex_;
  std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace cb::search
