/*
 * Table-driven tests compare the whole vector that ParseQuery returns with the expected words,
 * using QueryWord's defaulted equality, so every field is checked: scope, folded text, exclusion,
 * the OR flag and the states. The first table builds Text straight from the escaped bytes. The
 * second goes through LocalText, so full-width marks and Chinese state names can be written as
 * they look. The last test parses each entry of StateWordNames alone to check that the parser
 * knows every name it publishes.
 */
#include "search/query.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/local.h"

namespace cb::search {
namespace {

using S = WordScope;

// Expected words are aggregates in QueryWord's member order (scope, folded, excluded, orPrevious,
// states), so {S::kAny, "fire"} is a plain word that must match and is not joined by OR.
struct ParseCase {
  const char* query;
  std::vector<QueryWord> words;
};

// Covers splitting on both kinds of space, scope prefixes in either case, quoting, empty words
// that are dropped, and a lead byte that swallows the next byte.
TEST(ParseQuery, WordsScopesAndQuotes) {
  const ParseCase cases[] = {
      {"", {}},
      {"   \xA1\xA1 ", {}},
      {"Fire", {{S::kAny, "fire"}}},
      {"fire  ball", {{S::kAny, "fire"}, {S::kAny, "ball"}}},
      {"fire\xA1\xA1" "ball", {{S::kAny, "fire"}, {S::kAny, "ball"}}},
      {"n:Fire d:deal r:Ahri", {{S::kName, "fire"}, {S::kDescription, "deal"}, {S::kRoleTitle, "ahri"}}},
      {"N:x D:y R:z", {{S::kName, "x"}, {S::kDescription, "y"}, {S::kRoleTitle, "z"}}},
      {"x:y", {{S::kAny, "x:y"}}},
      {"nd:y", {{S::kAny, "nd:y"}}},
      {"\"deal 2\" x", {{S::kAny, "deal 2"}, {S::kAny, "x"}}},
      {"d:\"deal 2\"", {{S::kDescription, "deal 2"}}},
      {"\"n:x\"", {{S::kAny, "n:x"}}},
      {"\"deal\xA1\xA1" "2\"", {{S::kAny, "deal 2"}}},
      {"ab\"c d\"e", {{S::kAny, "abc de"}}},
      {"\"open quote", {{S::kAny, "open quote"}}},
      {"n: \"\" d:", {}},
      {"\xA3\xC6ire", {{S::kAny, "fire"}}},
      // The lead byte takes the space as its second byte; the last one is dropped.
      {"\xB0 x\xB0", {{S::kAny, "\xB0 x"}}},
  };
  // The query literals are used byte for byte as the program's text, so "\xA1\xA1" reaches the
  // parser as a two-byte space.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseQuery(Text(std::string_view(c.query))), c.words) << c.query;
  }
}

// Each helper fills the QueryWord aggregate in member order: Not sets excluded, Or sets only
// orPrevious, and State leaves folded empty, as the parser does.
QueryWord Not(WordScope scope, const char* folded) { return {scope, folded, true}; }
QueryWord Or(WordScope scope, const char* folded) { return {scope, folded, false, true}; }
QueryWord State(CardStates states, bool excluded = false, bool orPrevious = false) {
  return {S::kState, "", excluded, orPrevious, states};
}

// Queries written in UTF-8 here, parsed as the program's text.
TEST(ParseQuery, ExclusionOrStatesAndQuotedQuotes) {
  // Expected words must equal the parser's output exactly, so states are built with the same
  // StateBit values the parser copies from StateWordNames.
  const CardStates stored = StateBit(CardState::kStored);
  const ParseCase cases[] = {
      {"-fire", {Not(S::kAny, "fire")}},
      {"－fire", {Not(S::kAny, "fire")}},
      {"-n:Fire -d:\"deal 2\"", {Not(S::kName, "fire"), Not(S::kDescription, "deal 2")}},
      {"\"-1\" x-y", {{S::kAny, "-1"}, {S::kAny, "x-y"}}},
      {"--x", {Not(S::kAny, "-x")}},
      // A lone minus is no word, wherever it stands.
      {"-", {}},
      {"a - b -", {{S::kAny, "a"}, {S::kAny, "b"}}},
      {"-\"\" a", {{S::kAny, "a"}}},
      {"a OR b", {{S::kAny, "a"}, Or(S::kAny, "b")}},
      {"a | b", {{S::kAny, "a"}, Or(S::kAny, "b")}},
      {"a|b", {{S::kAny, "a"}, Or(S::kAny, "b")}},
      {"a｜b", {{S::kAny, "a"}, Or(S::kAny, "b")}},
      {"a b OR c d", {{S::kAny, "a"}, {S::kAny, "b"}, Or(S::kAny, "c"), {S::kAny, "d"}}},
      {"a OR b OR n:c", {{S::kAny, "a"}, Or(S::kAny, "b"), Or(S::kName, "c")}},
      {"a OR -b", {{S::kAny, "a"}, {S::kAny, "b", true, true}}},
      // OR with no word on one side, or twice, is ignored.
      {"OR", {}},
      {"| OR |", {}},
      {"OR a", {{S::kAny, "a"}}},
      {"a OR", {{S::kAny, "a"}}},
      {"a OR OR b", {{S::kAny, "a"}, Or(S::kAny, "b")}},
      {"a OR \"\" OR b", {{S::kAny, "a"}, Or(S::kAny, "b")}},
      // Only a capital OR standing alone joins.
      {"a or b", {{S::kAny, "a"}, {S::kAny, "or"}, {S::kAny, "b"}}},
      {"ORx \"OR\" -OR", {{S::kAny, "orx"}, {S::kAny, "or"}, Not(S::kAny, "or")}},
      {"\"a|b\"", {{S::kAny, "a|b"}}},
      // A doubled quote inside quotes is one quote.
      {"\"say \"\"hi\"\"\"", {{S::kAny, "say \"hi\""}}},
      {"\"\"\"\"", {{S::kAny, "\""}}},
      {"d:\"a\"\"b", {{S::kDescription, "a\"b"}}},
      {"is:stored", {State(stored)}},
      {"IS:Stored ｉｓ:stored", {State(stored), State(stored)}},
      {"is:received is:remembered is:pending is:failed",
       {State(StateBit(CardState::kReceived)), State(StateBit(CardState::kRemembered)),
        State(StateBit(CardState::kPending)), State(StateBit(CardState::kFailed))}},
      {"is:untranslated 状态:未译 状态：未译",
       {State(kUntranslatedStates), State(kUntranslatedStates), State(kUntranslatedStates)}},
      {"状态:已存 状态:已译 状态:记住 状态:待译 状态:失败",
       {State(stored), State(StateBit(CardState::kReceived)), State(StateBit(CardState::kRemembered)),
        State(StateBit(CardState::kPending)), State(StateBit(CardState::kFailed))}},
      {"-is:stored is:stored OR -状态:失败",
       {State(stored, true), State(stored), State(StateBit(CardState::kFailed), true, true)}},
      // Quoted, prefixed or unknown, it is a plain word.
      {"\"is:stored\" n:is:stored is:foo is:",
       {{S::kAny, "is:stored"}, {S::kName, "is:stored"}, {S::kAny, "is:foo"}, {S::kAny, "is:"}}},
  };
  // Failure output prints the UTF-8 query as written, not the converted bytes.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseQuery(LocalText(c.query)), c.words) << c.query;
  }
}

// Each name should parse to exactly one state word that is neither excluded nor joined by OR. This
// fails if folding a name for the lookup table and folding the same name as a query ever differ.
TEST(StateWordNames, EachNameParsesAsItsStates) {
  for (const StateWordName& name : StateWordNames()) {
    // Failure output shows the raw bytes of the name, since the word itself is Text.
    EXPECT_EQ(ParseQuery(name.word), std::vector<QueryWord>{State(name.states)}) << name.word.bytes();
  }
}

}  // namespace
}  // namespace cb::search
