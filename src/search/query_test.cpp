#include "search/query.h"

#include <gtest/gtest.h>

#include <vector>

namespace cb::search {
namespace {

using S = WordScope;

struct ParseCase {
  const char* query;
  std::vector<QueryWord> words;
};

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
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseQuery(Text(std::string_view(c.query))), c.words) << c.query;
  }
}

}  // namespace
}  // namespace cb::search
