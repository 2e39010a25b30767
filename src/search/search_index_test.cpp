/*
 * Tests SearchIndex through its public calls and RoleBlock through its accessors. Role builds
 * blocks from UTF-8 literals, and Describe turns rows into short strings, so table-driven cases
 * can compare whole result lists at once. The fixture holds three roles plus received translations
 * and told states, and most query tables run against it. Separate tests cover snippets, counting
 * with Find, reordering with TakeFrom, a writer thread racing a searching thread, and blocks built
 * from a reader function or holding large card texts.
 */
#include "search/search_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "text/local.h"

namespace cb::search {
namespace {

// Fills cards from the first slot onward in the order given; slots past the list keep RoleCards'
// default, which the fixture's role 2 relies on to model a role with no card files.
RoleBlock Role(std::string_view titleUtf8,
               std::initializer_list<std::pair<std::string_view, std::string_view>> cardsUtf8) {
  RoleCards cards;
  int c = 0;
  for (const auto& [name, description] : cardsUtf8) {
    cards[c++] = CardTexts{LocalText(name), LocalText(description)};
  }
  return RoleBlock(LocalText(titleUtf8), cards);
}

// Gives the word each MatchField writes in the expected tables; "?" is returned only for a value
// outside the enum.
const char* FieldName(MatchField field) {
  switch (field) {
    case MatchField::kRoleTitle: return "title";
    case MatchField::kName: return "name";
    case MatchField::kSource: return "source";
    case MatchField::kStoredTranslation: return "stored";
    case MatchField::kReceivedTranslation: return "received";
    case MatchField::kState: return "state";
  }
  return "?";
}

// "role/card field whole|part", the row as the table below writes it.
std::vector<std::string> Describe(const std::vector<SearchRow>& rows) {
  // Leaves out snippets and offsets, so rank-order tables compare role, card, field and whole-word
  // only; the snippet tests check the rest.
  std::vector<std::string> out;
  for (const SearchRow& row : rows) {
    out.push_back(std::to_string(row.role) + "/" + std::to_string(row.card) + " " +
                  FieldName(row.field) + (row.wholeWord ? " whole" : " part"));
  }
  return out;
}

class SearchIndexTest : public ::testing::Test {
 protected:
  SearchIndexTest() {
    // Card 1 has a "#FUGE#" split, so it holds a stored translation and state kStored; card 2's
    // "Fire immune" supplies the whole-word "fire" match below.
    index.SetRole(0, Role("Ahri", {{"Fireball", "Deal 2 damage to a minion.#FUGE#造成2点伤害"},
                                   {"Frost Nova", "Freeze all enemies. Fire immune."},
                                   {"Sapphire", "A gem."}}));
    // Card 2 splits into three pieces, which the tables show is kept whole as source with state
    // kNeverAsked; card 3's fullwidth letters fold to match plain "fire".
    index.SetRole(1, Role("火焰法师", {{"Ignite", "Set a target on fire; it burns."},
                                      {"火球", "deal 2 damage#FUGE#造成两点伤害#FUGE#extra"},
                                      {"Storm", "ＦＩＲＥ storm"},
                                      // Two pieces, the second empty: still stored.
                                      {"Spark", "Zap.#FUGE##FUGE#"}}));
    // What a role folder without its card files gives.
    index.SetRole(2, Role("Empty", {}));
    // The translation goes to card 2, whose file gives no stored one, so it appears as
    // kReceivedTranslation with state kReceived.
    index.SetReceivedTranslation(0, 2, LocalText("冻结所有敌人"));
    // Replaced on the next line: the "old" query below must then find nothing, which shows the
    // earlier translation is dropped rather than kept alongside.
    index.SetReceivedTranslation(0, 3, Text("old"));
    index.SetReceivedTranslation(0, 3, LocalText("宝石"), CardState::kRemembered);
    // These told states stand over the files' own, so role 1's card 1 answers is:pending and card
    // 3 answers is:failed.
    index.SetCardState(1, 1, CardState::kPending);
    index.SetCardState(1, 3, CardState::kFailed);
  }
  SearchIndex index;
};

TEST_F(SearchIndexTest, QueriesGiveRowsInRankOrder) {
  const struct {
    const char* query;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {}},
      {"  ", {}},
      {"fire", {"0/1 name part", "0/2 source whole", "1/1 source whole", "1/3 source whole"}},
      {"FIRE n:ball", {"0/1 name part"}},
      {"d:deal", {"0/1 source whole", "1/2 source whole"}},
      {"d:\"deal 2\"", {"0/1 source whole", "1/2 source whole"}},
      {"\"2 damage to\"", {"0/1 source whole"}},
      {"mini", {"0/1 source part"}},
      // A stored translation, and a text of three pieces kept whole as source.
      {"造成", {"0/1 stored whole", "1/2 source whole"}},
      {"火", {"1/0 title whole", "1/2 name whole"}},
      {"r:火焰 fire", {"1/1 source whole", "1/3 source whole"}},
      {"火焰 ignite", {"1/1 name whole"}},
      {"冻结", {"0/2 received whole"}},
      {"宝石", {"0/3 received whole"}},
      {"old", {}},
      {"ahri", {"0/0 title whole"}},
      {"r:ahri", {"0/0 title whole"}},
      {"n:ahri", {}},
      {"ａｈｒｉ", {"0/0 title whole"}},
      {"ah", {"0/0 title part"}},
      {"frost zzz", {}},
      {"empty", {"2/0 title whole"}},
      {"n:\"\"", {}},
  };
  // Each query is converted with LocalText, so the table's UTF-8 literals reach the index in the
  // same form as the fixture's texts.
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(index.Search(LocalText(c.query))), c.rows) << c.query;
  }
}

// States: 0/1 and 1/4 stored in their files, 0/2 received, 0/3 remembered,
// 1/1 pending, 1/2 never asked (three pieces), 1/3 failed; the empty cards
// have none.
TEST_F(SearchIndexTest, StatesExclusionsAndEitherOr) {
  // Exclusion and OR expectations depend on the whole fixture: for example "fire -火" drops every
  // role-1 card because 火 matches that role's title, and "gem OR fire immune" binds OR to its two
  // neighbours only, leaving "immune" as its own group.
  const struct {
    const char* query;
    std::vector<std::string> rows;
  } cases[] = {
      {"is:stored", {"0/1 state part", "1/4 state part"}},
      {"状态:已存", {"0/1 state part", "1/4 state part"}},
      {"is:received", {"0/2 state part"}},
      {"is:remembered", {"0/3 state part"}},
      {"is:pending", {"1/1 state part"}},
      {"is:failed", {"1/3 state part"}},
      {"is:untranslated", {"1/1 state part", "1/2 state part", "1/3 state part"}},
      {"状态：未译", {"1/1 state part", "1/2 state part", "1/3 state part"}},
      {"is:untranslated -is:pending", {"1/2 state part", "1/3 state part"}},
      {"is:stored OR is:failed", {"0/1 state part", "1/3 state part", "1/4 state part"}},
      // A word that matches only the title leaves the card to its state.
      {"is:untranslated r:火", {"1/1 state part", "1/2 state part", "1/3 state part"}},
      {"is:untranslated 火", {"1/2 name whole", "1/1 state part", "1/3 state part"}},
      {"is:untranslated fire", {"1/1 source whole", "1/3 source whole"}},
      {"is:received 冻结", {"0/2 received whole"}},
      {"-is:received 冻结", {}},
      {"is:remembered OR 冻结", {"0/2 received whole", "0/3 state part"}},
      // Exclusions leave out what the same word would find, titles included.
      {"fire -ball", {"0/2 source whole", "1/1 source whole", "1/3 source whole"}},
      {"fire -n:ball", {"0/2 source whole", "1/1 source whole", "1/3 source whole"}},
      {"fire -d:ball", {"0/1 name part", "0/2 source whole", "1/1 source whole", "1/3 source whole"}},
      {"fire -\"fire immune\"", {"0/1 name part", "1/1 source whole", "1/3 source whole"}},
      {"fire -冻结", {"0/1 name part", "1/1 source whole", "1/3 source whole"}},
      {"fire -火", {"0/1 name part", "0/2 source whole"}},
      {"fire -r:火焰", {"0/1 name part", "0/2 source whole"}},
      {"-fire", {}},
      {"- fire -", {"0/1 name part", "0/2 source whole", "1/1 source whole", "1/3 source whole"}},
      {"ahri -fire", {"0/0 title whole"}},
      {"火 -is:stored", {"1/0 title whole", "1/2 name whole"}},
      {"火 -n:球", {"1/0 title whole"}},
      // Either word of a group, and each group.
      {"frost OR 火球", {"0/2 name whole", "1/2 name whole"}},
      {"ignite | storm", {"1/1 name whole", "1/3 name whole"}},
      {"ignite｜storm", {"1/1 name whole", "1/3 name whole"}},
      {"fire OR zzz", {"0/1 name part", "0/2 source whole", "1/1 source whole", "1/3 source whole"}},
      {"zzz OR", {}},
      {"OR ignite", {"1/1 name whole"}},
      {"gem OR fire immune", {"0/2 source whole"}},
      {"r:ahri OR r:火焰 gem", {"0/3 source whole"}},
      {"r:ahri OR r:zzz", {"0/0 title whole"}},
      {"r:zzz OR r:yyy fire", {}},
      {"ahri OR 火焰", {"0/0 title whole", "1/0 title whole"}},
      // An exclusion holds for cards it lets through, but lists none alone.
      {"deal OR -damage", {"0/1 source whole", "1/2 source whole"}},
      {"deal OR -damage is:untranslated", {"1/2 source whole", "1/1 state part", "1/3 state part"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(index.Search(LocalText(c.query))), c.rows) << c.query;
  }
}

// The count agrees with every row found, whatever the limit, and stops
// just past countLimit.
TEST_F(SearchIndexTest, FindCountsEveryMatch) {
  // The queries cover roles, states, exclusions and OR groups, so the counts are checked for every
  // kind of row Search can give.
  for (const char* query : {"e", "a", "fire", "火", "d:deal", "冻结", "is:untranslated",
                            "is:untranslated r:火", "fire -火", "frost OR 火球", "ahri OR 火焰", "-fire",
                            "火 -is:stored", "e -a", "e OR 2", "is:stored OR fire"}) {
    SCOPED_TRACE(query);
    // A limit of 1000 is far above anything the fixture holds, so this list is every matching row
    // and serves as the reference count.
    const std::vector<SearchRow> all = index.Search(LocalText(query), 1000);
    const int roles = static_cast<int>(
        std::count_if(all.begin(), all.end(), [](const SearchRow& r) { return r.card == 0; }));
    const int cards = static_cast<int>(all.size()) - roles;
    // Limit 0 and 1 show that counting does not stop with the rows kept; countLimit 1000 is never
    // reached, so more stays false.
    for (int limit : {0, 1, 2, 1000}) {
      const SearchResult found = index.Find(LocalText(query), limit, 1000);
      EXPECT_EQ(found.rows, index.Search(LocalText(query), limit)) << "limit " << limit;
      EXPECT_EQ(found.cards, cards) << "limit " << limit;
      EXPECT_EQ(found.roles, roles) << "limit " << limit;
      EXPECT_FALSE(found.more) << "limit " << limit;
    }
    // Runs one past the row count: for 5 matching rows, countLimit 3 gives a count of 3 with more
    // set, 5 gives 5 with more clear, and 6 still gives 5.
    for (int countLimit = 0; countLimit <= static_cast<int>(all.size()) + 1; ++countLimit) {
      const SearchResult found = index.Find(LocalText(query), 1, countLimit);
      EXPECT_EQ(found.cards + found.roles, std::min(countLimit, static_cast<int>(all.size()))) << countLimit;
      EXPECT_EQ(found.more, static_cast<int>(all.size()) > countLimit) << countLimit;
    }
  }
}

TEST_F(SearchIndexTest, CardStatesAsTold) {
  using State = std::optional<CardState>;
  // Card 0/1 was never told a state, so its answer kStored comes from the "#FUGE#" split in its
  // description.
  EXPECT_EQ(index.CardStateOf(0, 1), State(CardState::kStored));
  EXPECT_EQ(index.CardStateOf(0, 2), State(CardState::kReceived));
  EXPECT_EQ(index.CardStateOf(0, 3), State(CardState::kRemembered));
  EXPECT_EQ(index.CardStateOf(1, 1), State(CardState::kPending));
  EXPECT_EQ(index.CardStateOf(1, 2), State(CardState::kNeverAsked));
  EXPECT_EQ(index.CardStateOf(1, 4), State(CardState::kStored));
  // Role 1 was given four cards, so card 5 has an empty description and no state; role 7 was never
  // set, and card 17 is out of range.
  EXPECT_EQ(index.CardStateOf(1, 5), State());
  EXPECT_EQ(index.CardStateOf(7, 1), State());
  EXPECT_EQ(index.CardStateOf(0, 17), State());
  // A removed translation leaves the state; a told state outlasts the role
  // being read again and stands over its file's.
  index.SetReceivedTranslation(0, 2, Text());
  EXPECT_EQ(index.CardStateOf(0, 2), State(CardState::kReceived));
  index.SetCardState(0, 1, CardState::kFailed);
  // Re-reading role 0 with a different block keeps the told kFailed instead of taking the state
  // its new "#FUGE#" split would give.
  index.SetRole(0, Role("Ahri", {{"Fireball", "x#FUGE#y"}}));
  EXPECT_EQ(index.CardStateOf(0, 1), State(CardState::kFailed));
  EXPECT_EQ(Describe(index.Search(LocalText("is:failed"))),
            (std::vector<std::string>{"0/1 state part", "1/3 state part"}));
  // Told before the role's block is in: found once it is.
  index.SetCardState(3, 2, CardState::kPending);
  EXPECT_EQ(Describe(index.Search(LocalText("is:pending"))), std::vector<std::string>{"1/1 state part"});
  index.SetRole(3, Role("Late", {{"One", "a"}, {"Two", "b"}}));
  EXPECT_EQ(Describe(index.Search(LocalText("is:pending"))),
            (std::vector<std::string>{"1/1 state part", "3/2 state part"}));
  // Role -1, card 0 and card 17 are out of range; these calls must be ignored rather than fail.
  index.SetCardState(-1, 1, CardState::kFailed);
  index.SetCardState(0, 0, CardState::kFailed);
  index.SetCardState(0, 17, CardState::kFailed);
}

TEST_F(SearchIndexTest, LimitKeepsTheBestRows) {
  // For each limit, the limited rows must be exactly the first rows of the full list, so cutting
  // never changes rank order.
  for (const char* query : {"e", "fire", "a", "火", "is:untranslated 火", "e OR 火", "e -fire"}) {
    const std::vector<SearchRow> all = index.Search(LocalText(query));
    for (int limit : {0, 1, 2, 3}) {
      const std::vector<SearchRow> some = index.Search(LocalText(query), limit);
      const auto expected = std::vector<SearchRow>(
          all.begin(), all.begin() + std::min<std::size_t>(all.size(), static_cast<std::size_t>(limit)));
      EXPECT_EQ(some, expected) << query << " limit " << limit;
    }
  }
}

// A new role order keeps each role's block and received translations with
// the role; a new role's slot is empty until read, and roles left out go.
TEST_F(SearchIndexTest, TakenInANewOrderRolesKeepWhatTheyHold) {
  SearchIndex moved;
  // The new role 0 is an empty slot, role 1 is the old role 1 and role 2 is the old role 0; the
  // old role 2 ("Empty") is named nowhere and so is dropped.
  moved.TakeFrom(index, {-1, 1, 0});
  EXPECT_EQ(moved.CardName(1, 1), Text("Ignite"));
  EXPECT_EQ(moved.CardName(2, 1), Text("Fireball"));
  EXPECT_EQ(moved.CardName(0, 1), Text());
  // The received translation of the old role 0's card 3 moved with its role, so it is now found at
  // 2/3.
  const std::vector<SearchRow> rows = moved.Search(LocalText("宝石"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].role, 2);
  EXPECT_EQ(rows[0].card, 3);
  EXPECT_TRUE(moved.Search(Text("Empty")).empty());
  // Blocks set in a row land at their own indexes.
  std::vector<RoleBlock> blocks;
  blocks.push_back(Role("New", {{"Spark", "A spark."}}));
  // SetRoles puts the one block at index 0, filling the empty slot and leaving role 1 untouched.
  moved.SetRoles(0, std::move(blocks));
  EXPECT_EQ(moved.CardName(0, 1), Text("Spark"));
  EXPECT_EQ(moved.CardName(1, 1), Text("Ignite"));
}

TEST(SearchSnippet, CutsAroundTheMatchAtWholeCharacters) {
  // Fifty copies of one two-byte sequence, 100 bytes in all; every lead byte sits at an even
  // offset, which the cuts below depend on.
  const std::string chinese50 = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\xBB\xF0";
    return s;
  }();
  const std::string tail100 = chinese50 + chinese50;
  const struct {
    std::string description;
    const char* query;
    std::string snippet;
    int offset, length;
  } cases[] = {
      {"Deal 2 damage to a minion.", "minion", "Deal 2 damage to a minion.", 19, 6},
      {std::string(100, 'a') + " fire " + std::string(100, 'b'), "fire",
       std::string(39, 'a') + " fire " + std::string(79, 'b'), 40, 4},
      // 40 bytes back lands on a second byte once and on a lead byte once.
      {"x" + chinese50 + " fire", "fire", chinese50.substr(62) + " fire", 39, 4},
      {chinese50 + "  fire", "fire", chinese50.substr(62) + "  fire", 40, 4},
      {"\xA3\xC6\xA3\xC9\xA3\xD2\xA3\xC5 x", "fire", "\xA3\xC6\xA3\xC9\xA3\xD2\xA3\xC5 x", 0, 8},
      {"a\r\nfire", "fire", "a  fire", 3, 4},
      {"fire " + tail100, "fire", "fire " + tail100.substr(0, 78), 0, 4},
  };
  for (const auto& c : cases) {
    SearchIndex index;
    RoleCards cards;
    cards[0] = CardTexts{Text("card"), Text(c.description)};
    index.SetRole(0, RoleBlock(Text("role"), cards));
    const std::vector<SearchRow> rows = index.Search(Text(std::string_view(c.query)));
    ASSERT_EQ(rows.size(), 1u) << c.description;
    EXPECT_EQ(rows[0].snippet, Text(c.snippet)) << c.description;
    EXPECT_EQ(rows[0].matchOffset, c.offset) << c.description;
    EXPECT_EQ(rows[0].matchLength, c.length) << c.description;
  }
}

// A row found by its name shows how the card's description begins, as the
// card shows it, nothing marked; a role's own row shows none. The whole
// description shown is there to be copied.
TEST(SearchSnippet, ANameRowShowsTheStartOfTheDescriptionShown) {
  // Sixty a's, one two-byte sequence, then 100 b's: 162 bytes, whose 120-byte cut ends among the
  // b's.
  const std::string long150 = std::string(60, 'a') + "\xBB\xF0" + std::string(100, 'b');
  const struct {
    const char* why;
    std::string description;
    std::string received;
    std::string snippet;
    std::string whole;
  } cases[] = {
      {"English only", "Deal 2 damage.", "", "Deal 2 damage.", "Deal 2 damage."},
      {"stored translation", "Deal 2 damage.#FUGE#\xD4\xEC\xB3\xC9", "", "\xD4\xEC\xB3\xC9", "\xD4\xEC\xB3\xC9"},
      {"received translation", "Deal 2 damage.#FUGE#\xD4\xEC\xB3\xC9", "\xC9\xCB\xBA\xA6", "\xC9\xCB\xBA\xA6",
       "\xC9\xCB\xBA\xA6"},
      {"lines", "a\r\nb", "", "a  b", "a\r\nb"},
      // 120 bytes at most, never half a character.
      {"long", std::string(119, 'a') + "\xBB\xF0", "", std::string(119, 'a'), std::string(119, 'a') + "\xBB\xF0"},
      {"long after a character", long150, "", long150.substr(0, 120), long150},
      {"empty", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SearchIndex index;
    RoleCards cards;
    cards[0] = CardTexts{Text("Fireball"), Text(c.description)};
    index.SetRole(0, RoleBlock(Text("fire role"), cards));
    // An empty received value means none is set for that case; passing it would only remove a
    // translation that is not there.
    if (!c.received.empty()) index.SetReceivedTranslation(0, 1, Text(c.received));
    const std::vector<SearchRow> rows = index.Search(Text(std::string_view("fireball")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].field, MatchField::kName);
    EXPECT_EQ(rows[0].snippet, Text(c.snippet));
    EXPECT_EQ(rows[0].matchOffset, 0);
    EXPECT_EQ(rows[0].matchLength, 0);
    EXPECT_EQ(index.CardDescription(0, 1), Text(c.whole));
    EXPECT_EQ(index.CardDescription(0, 0), Text());
    EXPECT_EQ(index.CardDescription(1, 1), Text()) << "no such role";
    // "r:fire" matches the role title "fire role", so the first row is the role's own, which
    // carries no snippet.
    const std::vector<SearchRow> roleRows = index.Search(Text(std::string_view("r:fire")));
    ASSERT_FALSE(roleRows.empty());
    EXPECT_EQ(roleRows[0].card, 0);
    EXPECT_TRUE(roleRows[0].snippet.empty());
  }
}

// A card found by its name shows where another word of the query matched
// its description; a card listed for its state shows how its description
// begins.
TEST_F(SearchIndexTest, ANameRowShowsAnotherWordsDescriptionMatch) {
  const struct {
    const char* query;
    std::string snippet;
    int offset, length;
  } cases[] = {
      {"fireball deal", "Deal 2 damage to a minion.", 0, 4},
      {"fireball d:minion", "Deal 2 damage to a minion.", 19, 6},
      {"n:fireball 造成", LocalText("造成2点伤害").bytes(), 0, 4},
      {"frost 冻结", LocalText("冻结所有敌人").bytes(), 0, 4},
      {"fireball", LocalText("造成2点伤害").bytes(), 0, 0},
      {"fireball r:ahri", LocalText("造成2点伤害").bytes(), 0, 0},
      {"is:stored r:ahri", LocalText("造成2点伤害").bytes(), 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<SearchRow> rows = index.Search(LocalText(c.query));
    ASSERT_EQ(rows.size(), 1u) << c.query;
    EXPECT_EQ(rows[0].snippet, Text(c.snippet)) << c.query;
    EXPECT_EQ(rows[0].matchOffset, c.offset) << c.query;
    EXPECT_EQ(rows[0].matchLength, c.length) << c.query;
  }
}

// One thread adds roles in order and receives translations while another
// searches: every search sees a whole prefix of the roles, never less than
// the one before.
TEST(SearchIndexThreads, SearchesWhileRolesAreAdded) {
  constexpr int kRoles = 200;
  SearchIndex index;
  // Set only after the last role is added, and read before each pass's searches, so the pass that
  // reads true searches the complete index.
  std::atomic<bool> done{false};
  std::thread builder([&] {
    for (int r = 0; r < kRoles; ++r) {
      RoleCards cards;
      // Only card 1 is filled and card 2 stays empty, yet receives a translation; "n:needle"
      // therefore lists card 1 alone, one row per role.
      cards[0] = CardTexts{Text("needle"), Text("source")};
      index.SetRole(r, RoleBlock(Text("role"), cards));
      index.SetReceivedTranslation(r, 2, Text("needle pin"));
      index.SetCardState(r, 1, CardState::kFailed);
    }
    done = true;
  });
  std::size_t seen = 0;
  bool finished = false;
  while (!finished) {
    finished = done.load();
    const std::vector<SearchRow> rows = index.Search(Text("n:needle"), kRoles * 2);
    // The count never shrinks, and the row indexes must equal their positions, so each snapshot is
    // a whole prefix of the roles.
    ASSERT_GE(rows.size(), seen);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].role, static_cast<int>(i));
      ASSERT_EQ(rows[i].card, 1);
    }
    seen = rows.size();
    const std::vector<SearchRow> received = index.Search(Text("pin"), kRoles * 2);
    // "pin" occurs only in received translations, so any other field would mean a row built from a
    // partly applied update.
    for (const SearchRow& row : received) ASSERT_EQ(row.field, MatchField::kReceivedTranslation);
    const std::vector<SearchRow> failed = index.Search(Text("is:failed"), kRoles * 2);
    for (std::size_t i = 0; i < failed.size(); ++i) {
      ASSERT_EQ(failed[i].role, static_cast<int>(i));
      ASSERT_EQ(failed[i].card, 1);
    }
  }
  builder.join();
  // The final pass ran after done was set, so it must have seen all 200 roles.
  EXPECT_EQ(seen, static_cast<std::size_t>(kRoles));
  EXPECT_EQ(index.Search(Text("pin"), kRoles * 2).size(), static_cast<std::size_t>(kRoles));
}

// A block made from a reader measures the cards and then copies them; a
// card whose file grew in between is still kept whole, folded with it.
TEST(RoleBlockFromReader, ACardThatGrewBetweenTheTwoReadingsIsKeptWhole) {
  std::array<int, kCardsPerRole> asked{};
  // The reader is called twice per card, once to measure and once to copy; asked counts the calls,
  // and card 1 returns a much longer text on its second call.
  const RoleBlock block(Text("Role"), [&asked](int n) {
    const bool again = asked[n - 1]++ > 0;
    const std::string description = n == 1 && again ? std::string(5000, 'X') + "#FUGE#zh" : "Short";
    return CardTexts{Text("Name"), Text(description)};
  });
  EXPECT_EQ(block.Title().folded, "role");
  // The 5000-byte source from the second reading is kept whole and folded to lower case, even
  // though the first reading measured "Short".
  EXPECT_EQ(block.Card(1, CardField::kSource).text, std::string(5000, 'X'));
  EXPECT_EQ(block.Card(1, CardField::kSource).folded, std::string(5000, 'x'));
  EXPECT_EQ(block.Card(1, CardField::kStoredTranslation).text, "zh");
  EXPECT_EQ(block.Card(16, CardField::kName).folded, "name");
  EXPECT_EQ(block.Card(16, CardField::kSource).text, "Short");
  EXPECT_EQ(block.Card(16, CardField::kStoredTranslation).text, "");
}

struct BlockSizeCase {
  const char* what;
  // 5000 filler bytes in each of the 16 cards put the block past 64 KB; 8 and 400 cover short and
  // long cards.
  std::size_t filler;  // bytes before each description's own word
};

// Short and long cards, and a block past 64 KB: each field reads back as
// given, and a card's own word finds that card and no other.
TEST(RoleBlockSizes, FieldsReadBackAndWordsFindTheirCards) {
  const std::vector<BlockSizeCase> cases = {
      {"short cards", 8},
      {"long cards", 400},
      {"a block past 64 KB", 5000},
  };
  for (const BlockSizeCase& test : cases) {
    SCOPED_TRACE(test.what);
    RoleCards cards;
    for (int n = 1; n <= kCardsPerRole; ++n) {
      const std::string number = std::to_string(n);
      cards[static_cast<std::size_t>(n - 1)] = {
          Text("Name" + number),
          Text(std::string(test.filler, 'Q') + " Word" + number + "x#FUGE#" + LocalText("译文" + number).bytes())};
    }
    SearchIndex index;
    index.SetRole(0, RoleBlock(Text("Title"), cards));
    // Built apart from the one handed to the index, which takes its block by value, so the
    // accessors can be read directly.
    const RoleBlock block(Text("Title"), cards);
    EXPECT_EQ(block.Title().text, "Title");
    EXPECT_EQ(block.Title().folded, "title");
    for (int n = 1; n <= kCardsPerRole; ++n) {
      const std::string number = std::to_string(n);
      EXPECT_EQ(block.Card(n, CardField::kName).text, "Name" + number);
      EXPECT_EQ(block.Card(n, CardField::kName).folded, "name" + number);
      EXPECT_EQ(block.Card(n, CardField::kSource).text, std::string(test.filler, 'Q') + " Word" + number + "x");
      EXPECT_EQ(block.Card(n, CardField::kSource).folded, std::string(test.filler, 'q') + " word" + number + "x");
      EXPECT_EQ(block.Card(n, CardField::kStoredTranslation).text, LocalText("译文" + number).bytes());
      EXPECT_TRUE(block.HasStoredTranslation(n));
      const std::vector<SearchRow> rows = index.Search(Text("word" + number + "x"));
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].card, n);
    }
    // A word found in no card gives no rows, even in the block past 64 KB.
    EXPECT_TRUE(index.Search(Text("zyxwvu")).empty());
  }
}

}  // namespace
}  // namespace cb::search
