// Cookie text operations on arbitrary bytes: no crash or overread; the merge
// is the one a plain item-by-item reading of its rule gives, stored back,
// and merging its result again changes nothing; it drops spaces and deleted
// items, lets new items win and keeps each item once; duplicate removal
// keeps each piece once.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "text/replace.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"
#include "web/cookie_text.h"

namespace {

using cb::fuzz::Check;

// The merge told item by item: every new item that is not deleted, then each
// old item whose name is neither a new item's nor an earlier old item's,
// again unless deleted; an empty last item goes as a trailing separator
// would; an item written twice is kept once.
cb::Text PlainMerge(const cb::Text& oldText, const cb::Text& newText) {
  using namespace cb;
  std::vector<std::string> survivors;
  std::set<std::string> names;
  const auto take = [&](const Text& item, bool isNew) {
    const std::string name = CookieName(item).bytes();
    if (!isNew && names.count(name) != 0) return;
    names.insert(name);
    if (!item.view().ends_with("=deleted")) survivors.push_back(item.bytes());
  };
  const TextList newItems = TextSplit(TextRemoveSpaces(newText), Text(";"));
  const TextList oldItems = TextSplit(TextRemoveSpaces(oldText), Text(";"));
  for (const Text& item : newItems.items()) take(item, true);
  for (const Text& item : oldItems.items()) take(item, false);
  if (!survivors.empty() && survivors.back().empty()) survivors.pop_back();
  std::vector<std::string> kept;
  for (const std::string& item : survivors)
    if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(item);
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) joined += (i == 0 ? "" : "; ") + kept[i];
  return Text(joined);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  FuzzedDataProvider input(data, size);
  const Text separator(input.ConsumeRandomLengthString(4));
  const Text newInput(input.ConsumeRandomLengthString(256));
  const Text oldInput(input.ConsumeRemainingBytesAsString());

  Text oldCookies = oldInput;
  Text newCookies = newInput;
  const Text merged = MergeCookies(oldCookies, newCookies);
  Check(oldCookies == merged && merged == PlainMerge(oldInput, newInput),
        "the merge a plain reading of the rule gives, kept in the old cookies");

  Check(TextRemoveSpaces(TextReplace(merged, Text("; "), Text(";"))) ==
            TextReplace(merged, Text("; "), Text(";")),
        "no spaces but in separators");

  // Names that several new items share may repeat; any other name at most once.
  std::map<std::string, int> newNameCount;
  const TextList newItems = TextSplit(newCookies, Text(";"));
  for (const Text& item : newItems.items()) ++newNameCount[CookieName(item).bytes()];
  std::set<std::string> seenItems;
  std::map<std::string, int> nameCount;
  const TextList mergedItems = TextSplit(merged, Text("; "));
  for (const Text& item : mergedItems.items()) {
    Check(seenItems.insert(item.bytes()).second, "each merged item once");
    Check(TextRight(item, 8) != Text("=deleted"), "deleted items dropped");
    const std::string name = CookieName(item).bytes();
    Check(++nameCount[name] <= std::max(1, newNameCount[name]), "a name repeats only as new items do");
  }

  // Merging again with nothing new keeps a merged text whose names are all
  // different (several new items may share one; old ones never do), unless
  // it ends in an empty item, which then reads as a trailing separator.
  bool namesDiffer = true;
  for (const auto& [name, count] : nameCount) namesDiffer = namesDiffer && count == 1;
  if (namesDiffer && !merged.view().ends_with(' ')) {
    Text again = merged;
    Text nothing;
    Check(MergeCookies(again, nothing) == merged, "a merged text merges to itself");
  }

  const Text unique = RemoveDuplicateItems(oldInput, Text("; "), true);
  std::set<std::string> seenPieces;
  const TextList pieces = TextSplit(unique, Text("; "));
  for (const Text& piece : pieces.items())
    Check(seenPieces.insert(piece.bytes()).second, "each piece once");
  Check(TextLength(unique) <= TextLength(oldInput), "removing duplicates never lengthens");

  const Text anySeparator = RemoveDuplicateItems(oldInput, separator, true);
  Check(separator.empty() ? anySeparator == oldInput : true, "empty separator keeps the text");
  const Text characters = RemoveDuplicateItems(oldInput, Text(), false);
  Check(TextLength(characters) <= TextLength(oldInput), "character mode never lengthens");
  RemoveDuplicateItems(oldInput, separator, false);
  return 0;
}
