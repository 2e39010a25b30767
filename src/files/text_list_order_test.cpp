#include "files/text_list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/codepage/codepage.h"
#include "text/local.h"

namespace cb {
namespace {

TextList Local(std::initializer_list<const char*> utf8) {
  TextList list;
  for (const char* text : utf8) list.items().push_back(LocalText(text));
  return list;
}

struct SortCase {
  TextList input;
  SortTextListOptions options;
  TextList expected;
};

TEST(SortTextList, Table) {
  const SortCase cases[] = {
      {{}, {}, {}},
      {{"x"}, {}, {"x"}},
      {{"b", "a"}, {}, {"a", "b"}},
      {{"b", "a"}, {.descending = true}, {"b", "a"}},
      {{"a", "b"}, {.descending = true}, {"b", "a"}},
      // Digits, then Latin (lower case first at equal letters), then Han.
      {Local({"张", "b", "阿", "10", "B", "白", "2", "a"}), {},
       Local({"10", "2", "a", "b", "B", "阿", "白", "张"})},
      {Local({"张三", "李四", "王五", "赵六", "陈七"}), {.descending = true},
       Local({"赵六", "张三", "王五", "李四", "陈七"})},
      // Case is ignored only against the last text: "b" lands after "B".
      {{"B", "b"}, {.matchCase = false}, {"B", "b"}},
      {{"B", "b"}, {}, {"b", "B"}},
      // ... but the bisection still uses the texts as they are.
      {{"a", "z", "C", "c"}, {.matchCase = false}, {"a", "c", "C", "z"}},
      // Byte-identical texts stay together.
      {{"m", "a", "z", "m", "m"}, {}, {"a", "m", "m", "m", "z"}},
  };
  for (const SortCase& c : cases) {
    TextList list = c.input;
    SortTextList(list, c.options);
    EXPECT_EQ(list, c.expected) << c.input;
  }
}

// The bisection places every text where a full sort would: shuffled lists
// of distinct and repeated texts come out in locale order.
TEST(SortTextList, AgreesWithAFullSort) {
  const TextList pool = Local({"1", "11", "2", "a", "ab", "B", "c", "Zz", "阿", "爱", "白", "北京",
                               "陈", "李", "刘", "王", "张", "赵", "中文", "z9"});
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<Text> texts;
    const int n = 1 + round % 30;
    for (int i = 0; i < n; ++i) texts.push_back(pool.items()[random() % pool.size()]);
    TextList list;
    list.items() = texts;
    SortTextList(list);
    auto locale_less = [](const Text& a, const Text& b) {
      return platform::CollateZhCn(platform::Decode936(a.view()),
                                   platform::Decode936(b.view())) < 0;
    };
    std::stable_sort(texts.begin(), texts.end(), locale_less);
    ASSERT_EQ(list.items(), texts) << list;
  }
}

TEST(ReverseTextList, Table) {
  const std::pair<TextList, TextList> cases[] = {
      {{}, {}},
      {{"a"}, {"a"}},
      {{"a", "b"}, {"b", "a"}},
      {{"a", "b", "c"}, {"c", "b", "a"}},
      {{"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
  };
  for (const auto& [input, expected] : cases) {
    TextList list = input;
    ReverseTextList(list);
    EXPECT_EQ(list, expected);
  }
}

}  // namespace
}  // namespace cb
