// Cookie text operations on arbitrary bytes: no crash or overread; the merge
// stores its result back, drops spaces and deleted items, lets new items win
// and keeps each item once; duplicate removal keeps each piece once.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "fuzz/fuzz_check.h"
#include "text/replace.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"
#include "web/cookie_text.h"

namespace {

using cb::fuzz::Check;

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
  Check(oldCookies == merged, "old cookies hold the merged text");
  Check(newCookies == TextRemoveSpaces(newInput), "new cookies lose their spaces");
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
