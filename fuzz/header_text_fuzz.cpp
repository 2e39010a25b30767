// Header text operations on arbitrary bytes: no crash or overread; the
// normalised block keeps only lines holding ":", ends without a line break,
// changes nothing but letter case, and is stable when normalised again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/find.h"
#include "text/letter_case.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"
#include "text/text_between.h"
#include "web/header_text.h"

namespace {

using cb::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  FuzzedDataProvider input(data, size);
  const Text startMarker(input.ConsumeRandomLengthString(16));
  const Text endMarker(input.ConsumeRandomLengthString(16));
  const int startPosition = input.ConsumeIntegralInRange<int>(-4, 80);
  const bool ignoreCase = input.ConsumeBool();
  const Text text(input.ConsumeRemainingBytesAsString());

  const Text normalized = NormalizeHeaderNames(text);
  Check(TextLength(normalized) <= TextLength(text), "never longer");
  Check(NormalizeHeaderNames(normalized) == normalized, "normalising twice changes nothing");
  const TextList outLines = TextSplit(normalized, Text("\r\n"));
  std::string keptLower;
  std::size_t keptCount = 0;
  const TextList inLines = TextSplit(text, Text("\r\n"));
  for (const Text& line : inLines.items()) {
    if (TextFind(line, Text(":")) == -1) continue;
    if (keptCount++ > 0) keptLower += "\r\n";
    keptLower += TextLower(line).view();
  }
  Check(TextLower(normalized) == Text(keptLower), "only letter case changes");
  // A "\r\n" can end the block only as part of a two-byte character, never
  // as a line break: the lines come back one for one.
  Check(outLines.size() == keptCount, "one output line per kept line");
  for (const Text& line : outLines.items()) Check(TextFind(line, Text(":")) != -1, "every line holds ':'");

  const Text value = HeaderValue(text);
  // Trimming again is not a no-op when the value ended in a dangling lead
  // byte (the spaces before it stay), so only the start is checked.
  Check(TextLeft(value, 1) != Text(" ") && TextLeft(value, 2) != Text(std::string_view("\xA1\xA1")),
        "header value has no leading space");
  Check(TextLength(value) < TextLength(text) || value.empty(), "header value is shorter");

  const Text capitalized = CapitalizeFirst(text);
  Check(TextLength(capitalized) == TextLength(text), "capitalising keeps the length");
  Check(TextMid(capitalized, 2, TextLength(text)) == TextMid(text, 2, TextLength(text)),
        "capitalising keeps all but the first byte");

  const Text between = TextBetween(text, startMarker, endMarker, startPosition, ignoreCase);
  Check(TextLength(between) <= TextLength(text), "between is never longer");
  const Text left = TextLeftOf(text, endMarker, startPosition, ignoreCase);
  Check(TextLeft(text, TextLength(left)) == left, "left-of is a prefix");
  return 0;
}
