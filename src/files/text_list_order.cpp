/*
 * SortTextList moves the list out and decodes each text once into UTF-16 with Decode936, adding an
 * upper-cased copy when case is ignored. It then builds an order of source indices by insertion:
 * append, insert at the front, or bisect. Finally it appends the texts in that order and reverses
 * them if descending. ReverseTextList swaps items from both ends toward the middle.
 */
#include "files/text_list_order.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.h"
#include "text/arith.h"
#include "text/compare.h"
#include "text/letter_case.h"
#include "text/list.h"

namespace cb {
namespace {

// The locale comparison of two texts, given as their UTF-16 forms.
int LocaleCompare(const std::u16string& a, const std::u16string& b) {
  return platform::CollateZhCn(a, b);
}

}  // namespace

void SortTextList(TextList& list, SortTextListOptions options) {
  // The list is emptied first so that the sorted texts can be appended to it.
  const TextList source = std::move(list);
  list = TextList();
  const auto& texts = source.items();
  // Each text is read into UTF-16 once rather than at every comparison.
  std::vector<std::u16string> keys;
  std::vector<std::u16string> upperKeys;
  keys.reserve(texts.size());
  for (const Text& text : texts) {
    keys.push_back(platform::Decode936(text.view()));
    // upperKeys is filled only when case is ignored, and is read only in that case.
    if (!options.matchCase) upperKeys.push_back(platform::Decode936(TextUpper(text).view()));
  }

  // The result as indices into the source; position p is order[p - 1].
  std::vector<std::size_t> order;
  order.reserve(texts.size());
  // Positions are 1-based doubles and are converted to 0-based indices here.
  auto at = [&order](double position) { return order[static_cast<std::size_t>(position) - 1]; };
  auto insert = [&order](double position, std::size_t index) {
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position) - 1, index);
  };

  for (std::size_t x = 0; x < texts.size(); ++x) {
    if (order.empty()) {
      order.push_back(x);
      continue;
    }
    const std::size_t last = order.back();
    const int versusLast = options.matchCase ? LocaleCompare(keys[x], keys[last])
                                             : LocaleCompare(upperKeys[x], upperKeys[last]);
    if (versusLast >= 0) {
      order.push_back(x);
      continue;
    }
    // This front check compares the keys as they are, even when case is ignored against the last
    // text.
    if (LocaleCompare(keys[x], keys[order.front()]) <= 0) {
      insert(1, x);
      continue;
    }
    const double count = static_cast<double>(order.size());
    double high = count;
    double low = 1;
    double mid = IntegerDivide(count + 1, 2);
    // Bisects until low and high are adjacent; the small tolerance absorbs double rounding.
    while ((high - low) - 1 > 1e-7) {
      // Stops at a byte-identical text; because it compares equal, the insertion below goes before
      // it.
      if (TextCompare(texts[x], texts[at(mid)]) == 0) break;
      if (LocaleCompare(keys[x], keys[at(mid)]) < 0) {
        high = mid;
      } else {
        low = mid;
      }
      mid = IntegerDivide(high + low, 2);
    }
    // After bisecting, the text goes after the text at mid when it sorts later, and otherwise
    // takes mid's place.
    insert(LocaleCompare(keys[x], keys[at(mid)]) > 0 ? mid + 1 : mid, x);
  }

  for (std::size_t index : order) ListAppend(list, texts[index]);
  // The ascending result is reversed, so texts that compare equal also end up in reverse order.
  if (options.descending) ReverseTextList(list);
}

void ReverseTextList(TextList& list) {
  const int n = ListCount(list);
  auto& items = list.items();
  const int half = static_cast<int>(IntegerDivide(n, 2));
  for (int i = 1; i <= half; ++i) {
    std::swap(items[static_cast<std::size_t>(i) - 1], items[static_cast<std::size_t>(n - i)]);
  }
}

}  // namespace cb
